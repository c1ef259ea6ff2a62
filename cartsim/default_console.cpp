/*
 * Turns the options into a console with three services: frame grabber, sound memory and card
 * manager. Each installer loads its content from the file the options name, or falls back to
 * built-in content when the path is empty, and then hands the finished service to the console. The
 * first failure ends the build and is returned in place of the console.
 */
#include "cartsim/default_console.h"

#include <filesystem>

#include "base/file_io.h"
#include "cartsim/card/card_service.h"
#include "cartsim/frame_buffer.h"
#include "cartsim/frame_service.h"
#include "cartsim/pocketstation/pocket_state.h"
#include "cartsim/sound_service.h"

namespace cartsim {

namespace {

// Picture files beyond this are refused before reading.
constexpr size_t MAX_PICTURE_FILE = 64u << 20;

base::Status InstallFrameGrabber(Console& console, const ConsoleOptions& options) {
  Picture picture;
  if (options.picture_path.empty()) {
    picture = TestPattern();
  } else {
    const auto file = base::ReadWholeFile(options.picture_path, MAX_PICTURE_FILE);
    if (!file) return file.Failure();
    auto decoded = DecodePicture(*file);
    // The decoder sees only bytes, so the path is attached to its error here.
    if (!decoded) return decoded.Failure().In(options.picture_path);
    picture = std::move(*decoded);
  }
  console.Install(SERVICE_FRAME,
                  std::make_unique<FrameService>(console, FrameFromPicture(picture, options.frame_depth)));
  return {};
}

base::Status InstallSoundMemory(Console& console, const ConsoleOptions& options) {
  std::vector<uint8_t> memory;
  if (options.sound_path.empty()) {
    memory = MakeDemoSoundMemory();
  } else {
    // One byte more than allowed, so that a longer file is told apart.
    const auto file = base::ReadWholeFile(options.sound_path, SOUND_MEMORY_SIZE + 1);
    if (!file) return file.Failure();
    auto loaded = SoundMemoryFromSbd(*file);
    if (!loaded) return loaded.Failure().In(options.sound_path);
    memory = std::move(*loaded);
  }
  console.Install(SERVICE_SOUND, std::make_unique<SoundService>(std::move(memory)));
  return {};
}

base::Status InstallCardManager(Console& console, const ConsoleOptions& options) {
  CardServiceOptions card;
  for (size_t slot = 0; slot < CardService::SLOTS; ++slot) {
    card.slots[slot].inserted = options.card_inserted[slot];
    // An empty pocketstation_slot equals no slot number. With the default of 1, slot 1 gets the
    // PocketStation only while its card path is empty or pocketstation_over_card_file is set.
    card.slots[slot].pocketstation =
        options.pocketstation_slot == slot &&
        (options.card_paths[slot].empty() || options.pocketstation_over_card_file);
    card.slots[slot].image_path = options.card_paths[slot];
  }
  card.in_memory = options.cards_in_memory;
  card.reader_problem = options.reader_problem;
  if (!options.pocket_state_path.empty()) {
    std::error_code ec;
    // A state file that does not exist yet is no error: the default serial word and clock offset
    // stay, and the path is still passed on below.
    if (std::filesystem::exists(options.pocket_state_path, ec)) {
      // One byte more than a state file, so that a longer file is told apart.
      const auto file = base::ReadWholeFile(options.pocket_state_path, POCKET_STATE_SIZE + 1);
      if (!file) return file.Failure();
      const auto state = DecodePocketState(*file);
      if (!state) return state.Failure().In(options.pocket_state_path);
      card.pocketstation.serial_word = state->serial_word;
      card.pocketstation.clock_offset = state->clock_offset;
    }
    card.pocketstation.state_path = options.pocket_state_path;
  }
  auto service = CardService::Create(console, card);
  if (!service) return service.Failure();
  console.Install(SERVICE_CARD, std::move(*service));
  return {};
}

} // namespace

base::Result<std::unique_ptr<Console>> BuildDefaultConsole(const ConsoleOptions& options) {
  // Lives on the heap from the start because services are given a reference to it while being
  // built; its address stays the same when ownership passes to the caller.
  auto console = std::make_unique<Console>();
  console->version = options.version;
  console->faults = options.faults;
  for (const auto install : {InstallFrameGrabber, InstallSoundMemory, InstallCardManager}) {
    if (const base::Status done = install(*console, options); !done) return done.Failure();
  }
  // Must follow the installers, since Install resets a service to Available and would undo these
  // states.
  for (size_t n = 0; n < options.service_states.size(); ++n)
    console->SetServiceState(static_cast<uint8_t>(n), options.service_states[n]);
  return console;
}

} // namespace cartsim
