#pragma once

// What cardvault's file choosers offer: a filter for each kind of file in
// the formats cardfile reads (before "ALL FILES(*.*)", which every chooser
// offers last), and the names it proposes for a save.

#include <string>
#include <string_view>
#include <vector>

#include "cardvault/core/directory_record.h"

namespace cardvault {

struct ChooserFilter {
  std::string_view text;
  std::string_view pattern; // several separated by ';'
};

// Card files of every container, then single saves of every format.
inline constexpr ChooserFilter CARD_FILES_FILTER = {
    "Memory card files (*.mcr *.mcd *.gme *.vmp *.vgs *.mem *.mc *.bin *.srm *.ps *.psm *.ddf *.vm1)",
    "*.mcr;*.mcd;*.gme;*.vmp;*.vgs;*.mem;*.mc;*.bin;*.srm;*.ps;*.psm;*.ddf;*.vm1"};
inline constexpr ChooserFilter SAVE_FILES_FILTER = {"Save files (*.mcs *.psv *.srm *.raw)",
                                                    "*.mcs;*.psv;*.srm;*.raw"};

// The filters of a chooser for card files (Download/Upload Card, Open and
// New Card File) and for saves (Download/Upload File): the first is in
// force.
std::vector<ChooserFilter> CardFileFilters();
std::vector<ChooserFilter> SaveFileFilters();

// A file name for the save `record` lists: its name on the card with
// `extension` (".mcs"; empty for the 54-byte save file). Bytes a file name
// cannot hold ('/', NUL, other control bytes) become '_'; an empty name or
// one of dots alone becomes "save".
std::string SaveFileName(const DirectoryRecord& record, std::string_view extension);

} // namespace cardvault
