// The manual page and the completion come from the command table: every
// command, option and choice in it is in both, and every variable of the
// table of steps is in the manual, in the order the conversion writes them.
#include "app/core/command_docs.h"

#include <gtest/gtest.h>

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
  std::vector<std::string> names;
  bool raw = false;
  for (const TStep& step : StepTable()) {
    if (step.Place == TStep::TPlace::AfterRawData && !raw) {
      names.insert(names.end(), {"CalXRnge", "raw_data"});
      raw = true;
    }
    names.push_back(step.Variables);
  }
  ASSERT_TRUE(raw);
  size_t at = page.find(".SH MAT");
  ASSERT_NE(at, std::string::npos);
  for (const std::string& name : names) {
    const size_t found = page.find(".TP\n\\fB" + InRoff(name) + "\\fR\n", at);
    ASSERT_NE(found, std::string::npos) << name << " (in order)";
    at = found;
  }
  EXPECT_NE(page.find("\\fI/m\\fR"), std::string::npos);
  EXPECT_NE(page.find("\\fI/p/quorvel\\fR"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
