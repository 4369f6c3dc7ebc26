// The readers of vesk.res. Pictures go through extended memory on their way to the
// screen, as saved rectangles do, so the screen is written by the same copy routines.
#include "screen/resources.h"

#include <numeric>
#include <vector>

#include "platform/files.h"
#include "screen/screen.h"

namespace resources {

namespace {

constexpr int PAGE_WINDOW_COLUMN = 25;  // x 200
constexpr int PAGE_WINDOW_WIDTH = 55;   // to x 639
// The pager shows its strips from column + 1, so the 2 extra bytes of width leave exactly
// STRIP_WIDTH columns for the picture. 38 strips of 12 rows take 456 pixel rows.
constexpr int PAGER_COLUMN = 27, PAGER_ROW = 1, PAGER_WIDTH = STRIP_WIDTH + 2, PAGER_STRIPS = 38;
constexpr int PAGER_COLOUR = 115;

}  // namespace

// The names are joined without a separator, so programDirectory has to end in one.
std::string resourceFilePath(const std::string& programDirectory) {
  const std::string beside = programDirectory + RESOURCE_FILE_NAME;
  const std::string installed = programDirectory + VESK_INSTALLED_DATA_FROM_PROGRAM + RESOURCE_FILE_NAME;
  return !platform::fileExists(beside) && platform::fileExists(installed) ? installed : beside;
}

std::string checkResourceFile(const std::string& path) {
  platform::RecordFile file;
  if (!file.open(path, 1, platform::RecordFile::Mode::Read))
    return "vesk: cannot open the resource file " + path;
  std::uint8_t last = 0;
  // With records of one byte the record number is a length: record 1430976 can be read only if the
  // file has at least that many bytes. A longer file passes too, and the contents are not looked
  // at.
  const bool whole = file.read(RESOURCE_FILE_BYTES, &last);
  file.close();
  if (!whole)
    return "vesk: the resource file " + path + " is damaged: shorter than " +
           std::to_string(RESOURCE_FILE_BYTES) + " bytes";
  return {};
}

bool loadMenuPictures(const std::string& path, std::array<std::uint8_t, MENU_PICTURES_BYTES>& pictures) {
  // Byte records: record r is the byte at offset r - 1.
  platform::RecordFile file;
  if (!file.open(path, 1, platform::RecordFile::Mode::Read)) return false;
  bool ok = true;
  // Stops at the first byte that cannot be read; `pictures` then holds a partial block, so the
  // caller must go by the result.
  for (int i = 0; i < MENU_PICTURES_BYTES && ok; ++i)
    ok = file.read(MENU_PICTURES_OFFSET + 1 + i, &pictures[static_cast<std::size_t>(i)]);
  file.close();
  return ok;
}

std::uint16_t loadFileToXms(platform::Platform& p, const std::string& path, std::int32_t offset,
                            int rows, int width) {
  const int rowBytes = 4 * width;
  // Records that divide both the offset and a row, so whole rows are whole records.
  const int recordLength = std::gcd(static_cast<int>(offset), rowBytes);
  platform::RecordFile file;
  if (recordLength <= 0 || !file.open(path, recordLength, platform::RecordFile::Mode::Read)) return 0;
  std::uint16_t handle = 0;
  int error = 0;
  // The division rounds down and the added kilobyte covers the remainder: the tile's 1376 bytes
  // give 1 + 1 = 2, the title's 153600 give 151.
  screen::xmsAllocate(p, (rows * rowBytes) / 1024 + 1, handle, error);
  if (error != 0 || handle == 0) return 0;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
  // For the title, gcd(1276000, 320) is 160: two records a row, starting at record 7976. For the
  // tile it is 16, a whole row, starting at record 89351.
  const long perRow = rowBytes / recordLength;
  const long firstRecord = offset / recordLength + 1;
  for (int r = 0; r < rows; ++r) {
    for (long k = 0; k < perRow; ++k)
      if (!file.read(firstRecord + r * perRow + k, row.data() + k * recordLength)) {
        // The caller learns only of handle 0, so the half-filled block has to be given back here.
        screen::xmsFree(p, handle, error);
        return 0;
      }
    screen::xmsStore(p, row.data(), handle, static_cast<std::uint32_t>(r * rowBytes),
                     static_cast<std::uint32_t>(rowBytes), error);
  }
  file.close();
  return handle;
}

void showTitlePicture(platform::Platform& p, const std::string& path) {
  std::uint16_t handle = loadFileToXms(p, path, TITLE_OFFSET, TITLE_ROWS, TITLE_WIDTH);
  screen::restoreRectFromXms(p, 0, 0, TITLE_WIDTH, TITLE_ROWS, handle);
}

void tileBackground(platform::Platform& p, const std::string& path) {
  std::uint16_t tile = loadFileToXms(p, path, TILE_OFFSET, TILE_ROWS, TILE_WIDTH);
  if (tile == 0) return;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(TILE_BYTES));
  int error = 0;
  // The tile is read from the file once and kept in ordinary memory, from which each screen cell's
  // block is filled.
  screen::xmsFetch(p, bytes.data(), tile, 0, TILE_BYTES, error);
  for (int j = 0; j < TILE_ROWS_DOWN; ++j)
    for (int i = 0; i < TILE_COLUMNS_ACROSS; ++i) {
      std::uint16_t copy = 0;
      screen::xmsAllocate(p, 4, copy, error);
      // A cell that gets no block is left as it was, and the others are still drawn.
      if (copy == 0) continue;
      screen::xmsStore(p, bytes.data(), copy, 0, TILE_BYTES, error);
      // Every cell hands over a block of its own, and only the master block is freed below. Tiles
      // are 86 rows high but 85 apart, so each covers the last row of the one above: row 85
      // belongs to both the first and the second.
      screen::restoreRectFromXms(p, TILE_WIDTH * i, TILE_STEP_ROWS * j, TILE_WIDTH, TILE_ROWS, copy);
    }
  screen::xmsFree(p, tile, error);
}

// The record length makes strip numbers record numbers: strip 121 starts at byte 2400 x 120 =
// 288000.
bool openPageFile(const std::string& path, platform::RecordFile& file) {
  return file.open(path, STRIP_BYTES, platform::RecordFile::Mode::Read);
}

void showPages(platform::Platform& p, const std::string& path, PageRange pages) {
  platform::RecordFile file;
  openPageFile(path, file);  // a file that will not open shows blank strips
  std::uint16_t saved = 0;
  screen::saveRectToXms(p, PAGE_WINDOW_COLUMN, 0, PAGE_WINDOW_WIDTH, platform::SCREEN_HEIGHT, saved);
  screen::drawStandardWindow(p, 0, 476, 200, 635, 15, 7);
  screen::showTextPages(p, PAGER_COLUMN, PAGER_ROW, PAGER_WIDTH, PAGER_STRIPS, STRIP_ROWS, file,
                        pages.first, pages.last, PAGER_COLOUR);
  // A left click ends the pager while the button may still be down; waiting here keeps that press
  // from reaching the caller's screen.
  screen::waitButtonRelease(p, 1);
  file.close();
  screen::restoreRectFromXms(p, PAGE_WINDOW_COLUMN, 0, PAGE_WINDOW_WIDTH, platform::SCREEN_HEIGHT, saved);
}

}  // namespace resources
