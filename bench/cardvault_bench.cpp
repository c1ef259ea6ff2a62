// The card manager's operations end to end through libcomms: a listing
// with icons of a card holding 15 files (still icons, and animated ones:
// the list with each icon's first frame drawn, then the step that reads
// and draws their other two frames), a whole-card download, a
// whole-card upload, a save copied to the other slot over its namesake and
// a save overwritten by an upload (with and without the directory read
// that guards its delete), over the built-in cartridge and over loopback
// TCP.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "cardvault/core/card_session.h"
#include "cardvault/core/icon.h"
#include "cardvault/core/save_header.h"
#include "cartsim/card/card_service.h"
#include "cartsim/card/tests/fifteen_saves.h"
#include "link/tests/link_rig.h"

namespace cardvault {
namespace {

// A console whose slot 0 holds 15 one-block saves with icons (of three
// frames each when `animated`).
std::unique_ptr<linktest::Rig> FullCardRig(linktest::Way way, bool animated = false) {
  cartsim::ConsoleOptions options;
  options.cards_in_memory = true;
  options.pocketstation_slot.reset();
  auto rig = std::make_unique<linktest::Rig>(way, options);
  std::lock_guard lock(rig->console->Mutex());
  auto* service = static_cast<cartsim::CardService*>(rig->console->Find(1));
  cartsim::MemoryCard& card = *service->Card(0);
  cartsim::test::WriteFifteenSaves(card, "BENCH");
  if (animated) {
    for (size_t block = 1; block < base::CARD_BLOCKS; ++block) {
      const auto bytes = card.MutableBytes();
      bytes[block * base::CARD_BLOCK_SIZE + HEADER_ICON_FLAG] = 0x13;
    }
  }
  return rig;
}

void ListWithIcons(benchmark::State& state, linktest::Way way) {
  auto rig = FullCardRig(way);
  CardSession session(rig->link);
  for (auto _ : state) {
    auto claim = LinkClaim::Try(rig->link);
    const Listing listing = session.List(0, true);
    if (listing.records.size() != 15 || listing.icons.size() != 15) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(listing.icons.data());
  }
}
BENCHMARK_CAPTURE(ListWithIcons, BuiltIn, linktest::Way::BuiltIn)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ListWithIcons, Tcp, linktest::Way::Tcp)->Unit(benchmark::kMillisecond);

// Each icon frame the listing holds of save `i`, made a picture as the
// window makes it.
void DrawFrames(benchmark::State& state, const Listing& listing, size_t i, uint32_t first, uint32_t end) {
  for (uint32_t k = first; k < end; ++k) {
    std::array<uint8_t, HEADER_ICON_FRAMES + ICON_FRAME_SIZE> one{};
    std::copy_n(listing.icons[i].begin(), HEADER_ICON_FRAMES, one.begin());
    std::copy_n(listing.icons[i].begin() + HEADER_ICON_FRAMES + ICON_FRAME_SIZE * k, ICON_FRAME_SIZE,
                one.begin() + HEADER_ICON_FRAMES);
    if (MakeIconBmp(one, 1).empty()) state.SkipWithError("icon frame not drawn");
  }
}

// The listing a user waits for with animated icons: the list with every
// save's first icon frame read and made a picture (the other frames come
// in the step below, once the list shows).
void ListWithAnimatedIcons(benchmark::State& state, linktest::Way way) {
  auto rig = FullCardRig(way, true);
  CardSession session(rig->link);
  for (auto _ : state) {
    auto claim = LinkClaim::Try(rig->link);
    const Listing listing = session.List(0, true);
    if (listing.records.size() != 15 || listing.icons.size() != 15) state.SkipWithError("listing failed");
    for (size_t i = 0; i < listing.icons.size(); ++i) {
      if (IconFrameCount(listing.records[i].IconFlag()) != 3)
        state.SkipWithError("expected three icon frames");
      DrawFrames(state, listing, i, 0, 1);
    }
  }
}
BENCHMARK_CAPTURE(ListWithAnimatedIcons, BuiltIn, linktest::Way::BuiltIn)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ListWithAnimatedIcons, Tcp, linktest::Way::Tcp)->Unit(benchmark::kMillisecond);

// The step after that listing, while the list already shows: the other two
// frames of each of the 15 animated icons read (one read per save) and
// made pictures.
void MoreIconFrames(benchmark::State& state, linktest::Way way) {
  auto rig = FullCardRig(way, true);
  CardSession session(rig->link);
  Listing listed;
  {
    auto claim = LinkClaim::Try(rig->link);
    listed = session.List(0, true);
  }
  if (listed.records.size() != 15 || listed.icons.size() != 15) {
    state.SkipWithError("listing failed");
    return;
  }
  for (auto _ : state) {
    Listing listing = listed;
    auto claim = LinkClaim::TryPoll(rig->link);
    const auto next = session.ReadMoreIconFrames(0, listing.records, listing.icons);
    if (!next || *next != 15) state.SkipWithError("icon frames not read");
    for (size_t i = 0; i < listing.icons.size(); ++i) DrawFrames(state, listing, i, 1, 3);
  }
}
BENCHMARK_CAPTURE(MoreIconFrames, BuiltIn, linktest::Way::BuiltIn)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MoreIconFrames, Tcp, linktest::Way::Tcp)->Unit(benchmark::kMillisecond);

void DownloadCard(benchmark::State& state, linktest::Way way) {
  auto rig = FullCardRig(way);
  CardSession session(rig->link);
  session.List(0, false); // selects the card service
  const std::string path = "/tmp/cardvault-bench-" + std::to_string(::getpid()) + ".dat";
  for (auto _ : state) {
    if (!session.DownloadCard(0, path)) state.SkipWithError("download failed");
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(base::CARD_SIZE));
}
BENCHMARK_CAPTURE(DownloadCard, BuiltIn, linktest::Way::BuiltIn)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DownloadCard, Tcp, linktest::Way::Tcp)->Unit(benchmark::kMillisecond);

void UploadCard(benchmark::State& state, linktest::Way way) {
  auto rig = FullCardRig(way);
  CardSession session(rig->link);
  session.List(0, false); // selects the card service
  std::vector<uint8_t> image;
  {
    std::lock_guard lock(rig->console->Mutex());
    const auto bytes = static_cast<cartsim::CardService*>(rig->console->Find(1))->Card(0)->Bytes();
    image.assign(bytes.begin(), bytes.end());
  }
  for (auto _ : state) {
    if (!session.UploadCard(0, image)) state.SkipWithError("upload failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(base::CARD_SIZE));
}
BENCHMARK_CAPTURE(UploadCard, BuiltIn, linktest::Way::BuiltIn)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UploadCard, Tcp, linktest::Way::Tcp)->Unit(benchmark::kMillisecond);

// One save of the full card copied to slot 1 over the save of the same
// name: the read, the survey of slot 1, the delete and the write.
void CopyToOtherSlot(benchmark::State& state, linktest::Way way) {
  auto rig = FullCardRig(way);
  CardSession session(rig->link);
  const Listing listing = session.List(0, false);
  if (listing.records.empty()) {
    state.SkipWithError("listing failed");
    return;
  }
  const ListedSave source{0, listing.records[0]};
  if (!session.CopyFile(0, source, 1, std::nullopt)) state.SkipWithError("first copy failed");
  for (auto _ : state) {
    const CopyPlan plan = PlanCopy(source.record, session.Survey(1));
    if (!session.CopyFile(0, source, 1, plan.replaces)) state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(base::CARD_BLOCK_SIZE));
}
BENCHMARK_CAPTURE(CopyToOtherSlot, BuiltIn, linktest::Way::BuiltIn)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CopyToOtherSlot, Tcp, linktest::Way::Tcp)->Unit(benchmark::kMillisecond);

// A save of the full card replaced by an upload of its namesake, the way
// "Upload File" does it: the directory read again (the guard that the
// listed number still names the save), the delete and the write. Without
// the guard (`guarded` false) the same delete and write go out alone.
void OverwriteSave(benchmark::State& state, linktest::Way way, bool guarded) {
  auto rig = FullCardRig(way);
  CardSession session(rig->link);
  const Listing listing = session.List(0, false);
  if (listing.records.size() != 15) {
    state.SkipWithError("listing failed");
    return;
  }
  // The new save goes into the block the old one left: its number and its
  // record stay what the listing says.
  const ListedSave chosen{7, listing.records[7]};
  std::vector<uint8_t> data(base::CARD_BLOCK_SIZE, 0x5A);
  data[0] = 'S';
  data[1] = 'C';
  const SaveFileView save{chosen.record.Name(), data};
  for (auto _ : state) {
    const base::Status status = guarded ? session.UploadFile(0, save, chosen)
                                : session.DeleteFileUnchecked(0, chosen.number)
                                    ? session.UploadFile(0, save, std::nullopt)
                                    : base::Status(base::Error(base::ErrorCode::Link, "delete"));
    if (!status) state.SkipWithError("overwrite failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(base::CARD_BLOCK_SIZE));
}
BENCHMARK_CAPTURE(OverwriteSave, BuiltIn, linktest::Way::BuiltIn, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OverwriteSave, BuiltInUnguarded, linktest::Way::BuiltIn, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OverwriteSave, Tcp, linktest::Way::Tcp, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OverwriteSave, TcpUnguarded, linktest::Way::Tcp, false)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace cardvault
