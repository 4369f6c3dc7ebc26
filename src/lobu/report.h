// The printed pieces of lobu: the check table of the input data and the result report
// (input data, result table), as code-page-866 lines. The dialogue puts them on the
// screen with its pauses or writes them to the result file.
#pragma once

#include <string>
#include <vector>

#include "lobu/lobu_data.h"

namespace lobu {

using Lines = std::vector<std::string>;

// The check table with its heading, from the two empty lines to the last row.
Lines checkTable(const DesignData& d);

// The opening of the report: the name, the row number and the input data.
Lines reportDataPart(const DesignData& d);
// The title of the results, after the pause that follows the input data on the screen.
Lines reportResultsTitle();
// The three header lines of the result table and their empty line.
Lines reportTableHeader();
// One variant: three lines and an empty line.
Lines reportVariant(const ToothVariant& v);
// The planet-count field of a variant's third line.
std::string planetCountField(const ToothVariant& v);

// The whole report as the result file holds it: no pauses, the header once.
Lines reportForFile(const DesignData& d, const VariantTable& t);

// Lines as the bytes of a result file: code page 866, every line ended by CR LF.
std::string resultFileBytes(const Lines& lines);

}  // namespace lobu
