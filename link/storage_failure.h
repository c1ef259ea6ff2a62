#pragma once

// Why the cartridge could not keep a card in its card file: status word
// 0x09xx of the card service (cartsim/card/card_protocol.h). The high byte
// says the card file failed; the low byte of a failed write says why, so
// that the PC can tell its user more than a number. 0x0900 says no more (a
// file that another program changed and that cannot be read again, or a
// PocketStation state that was not saved). A PC that knows only the high
// byte still sees a failure. A card in a USB card reader fails the same
// way when the reader fails, reading or writing.

#include <cstdint>

namespace comms {

inline constexpr uint16_t STORAGE_FAILED = 0x0900;

enum class StorageFailure : uint8_t {
  Unknown = 0x00,
  NoSpace = 0x01,       // no space left on the device, or the quota is used up
  TooLarge = 0x02,      // the file would pass a limit on file sizes
  ReadOnly = 0x03,      // the file system is mounted read-only
  NotAllowed = 0x04,    // no permission to write the file or its folder
  DeviceError = 0x05,   // the device failed to read or write
  ChangedOnDisk = 0x06, // another program changed the file since it was read
  NoFolder = 0x07,      // the folder the file belongs in does not exist
  ReaderFailed = 0x08,  // the USB card reader holding the card stopped answering or refused a frame
};

inline constexpr uint16_t StorageFailedStatus(StorageFailure why) {
  return STORAGE_FAILED | static_cast<uint8_t>(why);
}

inline constexpr bool IsStorageFailure(uint16_t status) { return (status & 0xFF00) == STORAGE_FAILED; }

// The reason in words, for a status word that IsStorageFailure.
inline const char* StorageFailureText(uint16_t status) {
  switch (static_cast<StorageFailure>(status & 0xFF)) {
  case StorageFailure::NoSpace:
    return "the card file could not be written: no space left on its device";
  case StorageFailure::TooLarge:
    return "the card file could not be written: it would pass the limit on file sizes";
  case StorageFailure::ReadOnly:
    return "the card file could not be written: its file system is read-only";
  case StorageFailure::NotAllowed:
    return "the card file could not be written: permission denied";
  case StorageFailure::DeviceError:
    return "the card file could not be written: the device failed";
  case StorageFailure::ChangedOnDisk:
    return "the card file could not be written: another program changed it";
  case StorageFailure::NoFolder:
    return "the card file could not be written: its folder does not exist";
  case StorageFailure::ReaderFailed:
    return "the card reader failed: it stopped answering or refused a frame";
  case StorageFailure::Unknown:
    break;
  }
  return "the card file could not be written, or it changed and cannot be read";
}

} // namespace comms
