#pragma once

// The card image file: loaded once at start-up, held open until the program
// ends, and written back whole on Save.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace wordpeek {

// Loading failures in the order they are checked.
enum class LoadError {
  None,
  Usage,     // no file name
  NotFound,  // missing, or not openable for reading and writing
  ReadError, // the content could not be read
  NotImage,  // not 131072 bytes, or no image marker
};

// The text shown for a loading failure (empty for None).
std::string_view LoadErrorMessage(LoadError error);

class ImageFile {
public:
  ImageFile() = default;
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // Opens `name` for reading and writing (it must exist) and reads the
  // image. A file without any write permission bit counts as not openable
  // for writing, also for a user whom the system would let write it.
  LoadError Open(const std::string& name);

  std::span<uint8_t> Image() { return m_image; }
  std::span<const uint8_t> Image() const { return m_image; }

  // Replaces the file with the whole image in memory: the image goes to a
  // new file beside it that takes the old one's place only once it is
  // completely written, so a failure leaves the old file as it was. The
  // replacement is then opened in place of the old file and read back to
  // check it. An error naming the step that failed.
  base::Status WriteBack();

  void Close();

private:
  int m_fd = -1;
  std::string m_path; // the file's real path, so a link keeps pointing at the image
  std::vector<uint8_t> m_image;
};

} // namespace wordpeek
