#pragma once
// `deadlanes save ...`: look at, back up and restore the save files.
//   save show NAME          print the deciphered JSON of a record
//   save export NAME FILE   write the deciphered JSON to FILE
//   save import NAME FILE [--force]
//                           check FILE as that record's JSON and as a record the game could have
//                           written (members in their ranges, lists no longer than a campaign
//                           makes, not another record's export, not empty), keep the save it
//                           replaces as NAME.data.before-import-<time>, then encipher it into
//                           the save; --force imports a record that fails the meaning checks
//   save path               print the data folder
// NAME is Player, Campaign or Playground (any case). The data folder (--data-dir) is applied
// before this runs.
#include <iosfwd>
#include <string>
#include <vector>

namespace deadlanes {

// `args` are the words after "save" (a leading "save" is skipped as well). Returns the exit
// code: 0 done, 1 refused or failed (one line on `err`), 2 wrong usage.
int RunSaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunSaveCommand(const std::vector<std::string>& args);

}  // namespace deadlanes
