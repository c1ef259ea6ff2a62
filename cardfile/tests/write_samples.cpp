// write_samples FORMATS_DIR OUT_DIR: reads a few real files through the
// library and writes one file of every card container and save format into
// OUT_DIR, for check_written.py to examine with an independent reader.
//
//   card.mcr card.gme card.vmp card.vgs   gme/gt-26537.gme's card; the .gme keeps
//                                         its comments, the .vmp and .vgs are new files
//   resigned.vmp                          vmp/suikoden2-nosig.vmp written back
//   save.mxd save.mcs save.srm save.psv   rawsave/suikoden2-BASLUS-00958GS2-7.srm

#include <cstdio>
#include <string>

#include "base/file_io.h"
#include "cardfile/card_container.h"
#include "cardfile/save_container.h"

namespace {

bool Report(const base::Status& status) {
  if (!status) std::fprintf(stderr, "write_samples: %s\n", status.Failure().Message().c_str());
  return status.Ok();
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_samples FORMATS_DIR OUT_DIR\n");
    return 2;
  }
  const std::string formats = argv[1];
  const std::string out = std::string(argv[2]) + "/";

  auto card = cardfile::LoadCardFile(formats + "/gme/gt-26537.gme");
  auto unsigned_card = cardfile::LoadCardFile(formats + "/vmp/suikoden2-nosig.vmp");
  auto save_bytes = base::ReadWholeFile(formats + "/rawsave/suikoden2-BASLUS-00958GS2-7.srm", 1 << 20);
  if (!card || !unsigned_card || !save_bytes) {
    std::fprintf(stderr, "write_samples: a fixture cannot be read\n");
    return 1;
  }
  auto save = cardfile::ReadSaveFile(*save_bytes, "suikoden2-BASLUS-00958GS2-7.srm");
  if (!save) return Report(save.Failure()) ? 0 : 1;

  bool ok = Report(cardfile::StoreCardFile(out + "card.gme", *card));
  for (const auto& [name, container] : {std::pair{"card.mcr", cardfile::CardContainer::Raw},
                                        std::pair{"card.vmp", cardfile::CardContainer::Vmp},
                                        std::pair{"card.vgs", cardfile::CardContainer::Vgs}}) {
    ok = Report(cardfile::StoreCardFile(out + name, cardfile::CardFile{container, card->card, {}, {}})) && ok;
  }
  ok = Report(cardfile::StoreCardFile(out + "resigned.vmp", *unsigned_card)) && ok;
  for (const auto& [name, format] : {std::pair{std::string("save.mxd"), cardfile::SaveFormat::NameHeader},
                                     std::pair{std::string("save.mcs"), cardfile::SaveFormat::Mcs},
                                     std::pair{std::string("save.srm"), cardfile::SaveFormat::Headerless},
                                     std::pair{std::string("save.psv"), cardfile::SaveFormat::Psv}}) {
    ok = Report(base::WriteFileAtomically(out + name, cardfile::WriteSaveFile(format, save->save))) && ok;
  }
  return ok ? 0 : 1;
}
