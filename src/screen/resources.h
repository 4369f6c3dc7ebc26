// Reading the program's resource file, vesk.res beside the executable: the button faces
// kept for the whole run, the title picture, the background tile and the page strips
// of the about, help and commentary pages.
//
// The file is checked once at start (checkResourceFile); a missing or short file stops
// the program there with a message naming it, so the readers below never meet half a
// picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "platform/platform.h"
#include "screen/resource_layout.h"

namespace resources {

// programDirectory + "vesk.res"; when there is none, the vesk.res of the installed
// package's data directory (share/vesk beside the installation's bin) if that exists.
// The path beside the program otherwise, so that a message names the first place.
std::string resourceFilePath(const std::string& programDirectory);

// Empty when the file is there and long enough; otherwise the message to show.
std::string checkResourceFile(const std::string& path);

// The four button faces (1600 bytes from offset 1274400). False when they cannot be read.
bool loadMenuPictures(const std::string& path, std::array<std::uint8_t, MENU_PICTURES_BYTES>& pictures);

// `rows` rows of 4 x `width` bytes from `offset` of the file into a new extended-memory
// block of (rows x 4 x width) div 1024 + 1 kilobytes, in file order. Handle 0 when the
// block or the bytes cannot be had.
std::uint16_t loadFileToXms(platform::Platform& p, const std::string& path, std::int32_t offset,
                            int rows, int width);

// The title over the whole screen.
void showTitlePicture(platform::Platform& p, const std::string& path);

// The screen covered with 20 x 6 tiles, rows 85 pixels apart.
void tileBackground(platform::Platform& p, const std::string& path);

// Opens the file as 2400-byte strip records for showTextPages.
bool openPageFile(const std::string& path, platform::RecordFile& file);

// The page window over x 200..639: records first..last in the pager, then back to what
// lay under it. The about box, the help of the scheme screen and the synthesis tools.
void showPages(platform::Platform& p, const std::string& path, PageRange pages);

}  // namespace resources
