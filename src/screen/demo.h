// A small demonstration of the screen toolkit: a window, a menu and a field.
#pragma once

namespace platform {
class Platform;
}

int runToolkitDemo(platform::Platform& platform);
