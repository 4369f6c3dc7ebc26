// The toolkit parts working together in one small program: a window, a menu and a field.
#pragma once

namespace platform {
class Platform;
}

int runToolkitDemo(platform::Platform& platform);
