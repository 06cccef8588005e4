// The manual page and the completion come from the command table: every
// command, option and choice in it is in both, and every variable of the
// table of steps is in the manual, in the order the conversion writes them;
// the loaders' lists of variables are the table's.
#include "app/core/command_docs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/cli_commands.h"
#include "convert/steps.h"

namespace quorvel {
namespace {

// A word as roff source spells it.
std::string InRoff(std::string word) {
  std::string out;
  for (const char c : word) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// A word standing alone in the completion script's word lists.
bool HasWord(const std::string& script, const std::string& word) {
  for (size_t at = script.find(word); at != std::string::npos; at = script.find(word, at + 1)) {
    const char before = at == 0 ? ' ' : script[at - 1];
    const char after = at + word.size() < script.size() ? script[at + word.size()] : ' ';
    if (std::string(" '|(").find(before) != std::string::npos && std::string(" ')|").find(after) != std::string::npos) {
      return true;
    }
  }
  return false;
}

TEST(CommandDocs, EveryCommandOptionAndChoiceIsInTheManualAndTheCompletion) {
  const std::string page = ManualPage("/usr/share/quorvel/matlab", "/usr/lib/python3/dist-packages");
  const std::string completion = BashCompletion();
  for (const TCommandSpec& command : Commands()) {
    EXPECT_NE(page.find(".B quorvel " + command.Name + "\n"), std::string::npos) << command.Name;
    EXPECT_NE(page.find("\\fB" + command.Name + "\\fR"), std::string::npos) << command.Name;
    EXPECT_NE(completion.find("        " + command.Name + ")\n"), std::string::npos) << command.Name;
    EXPECT_TRUE(HasWord(completion, command.Name)) << command.Name;
    for (const TOptionSpec& option : command.Options) {
      for (const std::string& spelling : {option.Long, option.Short}) {
        if (spelling.empty()) continue;
        EXPECT_NE(page.find("\\fB" + InRoff(spelling) + "\\fR"), std::string::npos) << command.Name << " " << spelling;
        EXPECT_TRUE(HasWord(completion, spelling)) << command.Name << " " << spelling;
      }
      for (const std::string& choice : option.Choices) {
        EXPECT_NE(page.find(choice), std::string::npos) << option.Long << " " << choice;
        EXPECT_TRUE(HasWord(completion, choice)) << option.Long << " " << choice;
      }
    }
    for (const std::string& kind : command.FileKinds) EXPECT_TRUE(HasWord(completion, kind)) << kind;
  }
  for (const TExitStatus& status : ExitStatuses()) {
    EXPECT_NE(page.find(".TP\n\\fB" + std::to_string(status.Code) + "\\fR\n" + status.Meaning + "\n"),
              std::string::npos)
        << status.Code;
  }
}

TEST(CommandDocs, TheManualListsTheVariablesInTheOrderTheyAreWritten) {
  const std::string page = ManualPage("/m", "/p");
  size_t at = page.find(".SH MAT");
  ASSERT_NE(at, std::string::npos);
  for (const TStep& step : StepTable()) {
    std::string names;
    for (const TVariableSpec& spec : step.Variables) names += (names.empty() ? "" : ", ") + std::string(spec.Name);
    const size_t found = page.find(".TP\n\\fB" + InRoff(names) + "\\fR\n", at);
    ASSERT_NE(found, std::string::npos) << names << " (in order)";
    at = found;
  }
  EXPECT_NE(page.find("its own raw_data, FirstSample, DataGaps and Manifest"), std::string::npos);
  EXPECT_NE(page.find("MeasId__ as a digest"), std::string::npos);
  EXPECT_NE(page.find("\\fI/m\\fR"), std::string::npos);
  EXPECT_NE(page.find("\\fI/p/quorvel\\fR"), std::string::npos);
}

// The loaders read the list of variables from the copies kept in the tree:
// both must be what the table of steps gives now.
TEST(CommandDocs, TheLoadersListsOfVariablesAreTheTables) {
  const std::string made = VariablesJson();
  for (const char* copy : {"python/quorvel/variables.json", "matlab/+quorvel/+internal/variables.json"}) {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/" + copy, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, made) << copy << " differs from the table of steps; refresh both copies with: cmake --build "
                          << QUORVEL_BUILD_DIR << " --target quorvel_variables";
  }
}

}  // namespace
}  // namespace quorvel
