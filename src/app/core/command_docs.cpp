/*
 * Builds three texts from the program's tables: the roff manual page, the loaders' JSON list of
 * variables and the bash completion script. Each walks the command table (Commands), the exit
 * statuses and the conversion's step table (StepTable) afresh on every call. Roff escapes free
 * text, and Bold and Italic wrap it in font changes. Synopsis, OptionTerm, OptionsOn and Variables
 * build the manual's sections. ShellWords checks each table word before it goes into the script,
 * so a word that would break the script stops the whole build of it with an exception.
 */
#include "app/core/command_docs.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/cli_commands.h"
#include "app/core/main_window_rules.h"
#include "convert/steps.h"

namespace quorvel {

namespace {

// Text as roff prints it: backslashes and minus signs escaped, and a line
// that would begin with a control character made plain.
std::string Roff(const std::string& text) {
  std::string out;
  bool line_start = true;
  for (const char c : text) {
    // The guard is written before the character itself, so ".TP" at a line's start comes out as
    // "\&.TP" and is printed, not run; line_start is true at the start of the text and after each
    // newline.
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    line_start = c == '\n';
  }
  return out;
}

// Only the text inside is escaped, so the font escapes' own backslashes stay as they are; \fR
// returns to roman afterwards.
std::string Bold(const std::string& text) { return "\\fB" + Roff(text) + "\\fR"; }
std::string Italic(const std::string& text) { return "\\fI" + Roff(text) + "\\fR"; }

std::string Joined(const std::vector<std::string>& words, const std::string& between) {
  std::string text;
  // No separator goes before the first word: {"a","b"} with ", " gives "a, b", and an empty list
  // gives "".
  for (size_t k = 0; k < words.size(); ++k) text += (k == 0 ? "" : between) + words[k];
  return text;
}

// An option as the manual names it: "-o, --output-dir DIR".
std::string OptionTerm(const TOptionSpec& option) {
  // The short spelling is optional; without it the term starts at the long one, e.g. "--output-dir
  // DIR".
  std::string term = option.Short.empty() ? "" : Bold(option.Short) + ", ";
  term += Bold(option.Long);
  if (!option.Value.empty()) term += " " + Italic(option.Value);
  return term;
}

// The synopsis of one command: the name and options in bold, values and
// operands in italics.
std::string Synopsis(const TCommandSpec& command) {
  std::string text = ".B quorvel " + Roff(command.Name) + "\n";
  for (const TOptionSpec& option : command.Options) {
    // Each option is shown by one spelling, the short one if it has one: "[-o DIR]", else
    // "[--output-dir DIR]".
    text += "[" + Bold(option.Short.empty() ? option.Long : option.Short);
    if (!option.Value.empty()) text += " " + Italic(option.Value);
    text += "]\n";
  }
  // .br ends the line so the next command's synopsis starts on a new one.
  return text + Italic(command.Operands) + "\n.br\n";
}

// A row's variables as the manual names them: "HEAD2MRI, MEG2HEAD".
std::string NamesOf(const TStep& step) {
  std::vector<std::string> names;
  for (const TVariableSpec& spec : step.Variables) names.push_back(spec.Name);
  return Joined(names, ", ");
}

// What --no-subject and --from-disk do with a row's variables.
std::string OptionsOn(const TStep& step) {
  std::string text;
  std::vector<std::string> left_out, replaced;
  for (const TVariableSpec& spec : step.Variables) {
    if (spec.NoSubject == TSubjectRule::LeaveOut) left_out.push_back(spec.Name);
    if (spec.NoSubject == TSubjectRule::Replace) replaced.push_back(spec.Name);
  }
  // When every variable of the row is left out, the row is named as a whole; otherwise only the
  // names left out are listed.
  if (left_out.size() == step.Variables.size()) {
    text += " Left out by --no-subject.";
  } else if (!left_out.empty()) {
    text += " --no-subject leaves out " + Joined(left_out, ", ") + ".";
  }
  if (!replaced.empty()) text += " --no-subject gives " + Joined(replaced, ", ") + " as a digest.";
  if (!step.FromDisk) text += " Not written by --from-disk.";
  return text;
}

// The variables a recording's MAT-file holds, from the table of steps.
std::string Variables() {
  std::string text;
  for (const TStep& step : StepTable()) {
    // Each sentence of OptionsOn starts with a space, so it follows the step's "Holds." text as a
    // new sentence.
    text += ".TP\n" + Bold(NamesOf(step)) + "\n" + Roff(std::string(step.Holds) + "." + OptionsOn(step)) + "\n";
  }
  return text;
}

// The variables each part of a split file holds its own value of.
std::string OwnVariables() {
  std::vector<std::string> own;
  for (const TStep& step : StepTable()) {
    for (const TVariableSpec& spec : step.Variables) {
      if (spec.Part == TPartShare::Own) own.push_back(spec.Name);
    }
  }
  std::string text;
  // The last two names are joined by " and ", the rest by ", ": {A,B,C} gives "A, B and C", {A,B}
  // gives "A and B", {A} gives "A".
  for (size_t k = 0; k < own.size(); ++k) text += (k == 0 ? "" : k + 1 == own.size() ? " and " : ", ") + own[k];
  return text;
}

const char* PlaceWord(TPlace place) {
  switch (place) {
    case TPlace::BeforeRawData: return "before";
    case TPlace::RawData: return "raw";
    case TPlace::AfterRawData: return "after";
  }
  // Reached only for a value outside the listed cases; it gives an empty word.
  return "";
}

const char* SubjectRuleWords(TSubjectRule rule) {
  switch (rule) {
    case TSubjectRule::Keep: return "keep";
    case TSubjectRule::LeaveOut: return "leave out";
    case TSubjectRule::Replace: return "replace";
  }
  return "";
}

// A word list for the shell, in single quotes: the table's words hold none.
std::string ShellWords(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    // Inside single quotes a quote cannot appear, and a blank would split one word into two for
    // compgen -W, so such a word throws instead of being written.
    if (word.find_first_of("'\\ \t\n") != std::string::npos) {
      throw std::logic_error("a word of the command table cannot be completed: " + word);
    }
  }
  return "'" + Joined(words, " ") + "'";
}

}  // namespace

std::string ManualPage(const std::string& matlabFolder, const std::string& pythonFolder) {
  std::string page;
  // The date field of .TH is left empty.
  page += ".TH QUORVEL 1 \"\" \"" + Roff(kMainWindowCaption) + "\" \"User Commands\"\n";
  page += ".SH NAME\nquorvel \\- convert MEG/EEG recordings in FIFF files into MATLAB MAT\\-files\n";
  page += ".SH SYNOPSIS\n.B quorvel\n.br\n";
  // The same command table is walked again for the COMMANDS section, so synopses and descriptions
  // list commands in the same order.
  for (const TCommandSpec& command : Commands()) page += Synopsis(command);
  page += ".B quorvel\n[" + Italic("COMMAND") + "] " + Bold("--help") + "\n.br\n";
  page += ".B quorvel " + Roff("--version") + "\n";
  page += ".SH DESCRIPTION\n" +
          Roff("Without a command, quorvel opens its window: seven buttons and a log. With a command it works on "
               "the files named, one after another, on the command line: the log goes to standard output, "
               "progress to standard error on a terminal. A file that cannot be used is named with the reason, "
               "and the files after it are still handled.") +
          "\n.PP\n" +
          Roff("A recording's raw data keep the type the FIFF file stores them in; CalXRnge gives the physical "
               "values. A FIFF file larger than the maximum output size is split into numbered MAT-files "
               "(FILE_01.mat, FILE_02.mat, ...), each with its own portion of the raw data. FIFF files may be "
               "gzip-compressed (FILE.fif.gz).") +
          "\n";
  page += ".SH COMMANDS\n";
  for (const TCommandSpec& command : Commands()) {
    page += ".TP\n" + Bold(command.Name) + " [" + Italic("OPTION") + "]... " + Italic(command.Operands) + "\n";
    std::vector<std::string> purpose;
    // The purpose lines are joined with spaces into one paragraph before escaping.
    for (const std::string& line : command.Purpose) purpose.push_back(line);
    page += Roff(Joined(purpose, " ")) + "\n";
    page += ".RS\n";
    for (const TOptionSpec& option : command.Options) {
      page += ".TP\n" + OptionTerm(option) + "\n" + Roff(OptionHelp(option)) + "\n";
    }
    // The -h and --help entry is added to every command here; it is not an option of the table.
    page += ".TP\n" + Bold("-h") + ", " + Bold("--help") + "\n" + Roff("the usage and options of the command") +
            "\n.RE\n";
  }
  page += ".SH EXIT STATUS\n";
  for (const TExitStatus& status : ExitStatuses()) {
    page += ".TP\n" + Bold(std::to_string(status.Code)) + "\n" + Roff(status.Meaning) + "\n";
  }
  page += ".SH MAT-FILE VARIABLES\n" +
          Roff("A recording's MAT-file holds these variables in this order; one the FIFF file gives nothing for "
               "is left out. Every numbered part holds all of them, with its own " + OwnVariables() +
               " and the same others. The names are as they are written (MAT variable names shorter than eight "
               "characters are padded with _ to eight); a run of # stands for the digits of a number, at least as "
               "many (PCA_0001, PCA_0002, ...).") +
          "\n" + Variables();
  page += ".SH FILES\n";
  page += ".TP\n" + Italic(matlabFolder) + "\n" +
          Roff("the loaders for MATLAB and Octave: after addpath of this folder, rec = quorvel.load('run1.mat') "
               "joins a converted recording's parts and files and gives its data in physical units") +
          "\n";
  page += ".TP\n" + Italic(pythonFolder + "/quorvel") + "\n" +
          Roff("the loader for Python (numpy and scipy): rec = quorvel.load(\"run1.mat\")") + "\n";
  page += ".SH SEE ALSO\n.BR octave (1),\n.BR python3 (1)\n";
  return page;
}

std::string VariablesJson() {
  std::string text = "{\"format\": 1,\n \"variables\": [\n";
  // first keeps the ",\n" separator off the first object, so the array has commas only between
  // entries.
  bool first = true;
  for (const TStep& step : StepTable()) {
    for (const TVariableSpec& spec : step.Variables) {
      std::vector<std::string> classes;
      for (const TMatClass cls : spec.Classes) classes.push_back("\"" + std::string(ClassName(cls)) + "\"");
      // Any share other than Own is written as "repeated".
      text += std::string(first ? "" : ",\n") + "  {\"name\": \"" + spec.Name + "\", \"step\": \"" + step.Name +
              "\", \"classes\": [" + Joined(classes, ", ") + "], \"place\": \"" + PlaceWord(step.Place) +
              "\", \"part\": \"" + (spec.Part == TPartShare::Own ? "own" : "repeated") + "\", \"noSubject\": \"" +
              SubjectRuleWords(spec.NoSubject) + "\"}";
      first = false;
    }
  }
  return text + "\n ]}\n";
}

std::string BashCompletion() {
  std::vector<std::string> first;
  for (const TCommandSpec& command : Commands()) first.push_back(command.Name);
  // The first word completes to a command name or one of the top-level flags.
  first.insert(first.end(), {"--help", "-h", "--version"});

  std::string script =
      "# bash completion for quorvel, made from its command table    -*- shell-script -*-\n"
      "_quorvel()\n"
      "{\n"
      "    local cur prev words cword split\n"
      "    _init_completion -s || return\n"
      "\n"
      "    if ((cword == 1)); then\n"
      "        COMPREPLY=($(compgen -W " +
      ShellWords(first) +
      " -- \"$cur\"))\n"
      "        return\n"
      "    fi\n"
      "    # After \"--\" every word is a file.\n"
      "    local word options_ended=false\n"
      "    for word in \"${words[@]:2:cword-2}\"; do\n"
      "        [[ $word == -- ]] && options_ended=true\n"
      "    done\n"
      "    case ${words[1]} in\n";
  for (const TCommandSpec& command : Commands()) {
    // Each command becomes a branch of the case on the first word after quorvel.
    script += "        " + command.Name + ")\n";
    std::vector<std::string> options;
    std::string values;
    for (const TOptionSpec& option : command.Options) {
      std::vector<std::string> spellings;
      if (!option.Short.empty()) spellings.push_back(option.Short);
      spellings.push_back(option.Long);
      // Both spellings of an option are offered when a word starting with "-" is completed.
      options.insert(options.end(), spellings.begin(), spellings.end());
      // An option without a value adds no case on the previous word.
      if (option.Value.empty()) continue;
      // The case on the previous word matches any spelling of the option, e.g. "-o |
      // --output-dir)".
      values += "                    " + Joined(spellings, " | ") + ")\n";
      if (!option.Choices.empty()) {
        values += "                        COMPREPLY=($(compgen -W " + ShellWords(option.Choices) + " -- \"$cur\"))\n";
      } else if (option.Value == "DIR") {
        values += "                        _filedir -d\n";
      }
      values += "                        return\n                        ;;\n";
    }
    // Only --help is added to each command's own options, not -h.
    options.push_back("--help");
    // The case on the previous word is written only when some option takes a value, and it runs
    // only before "--", so after "--" a word following "-o" completes as a file.
    if (!values.empty()) {
      script += "            if ! $options_ended; then\n"
                "                case $prev in\n" +
                values +
                "                esac\n"
                "            fi\n";
    }
    std::vector<std::string> kinds;
    for (const std::string& kind : command.FileKinds) kinds.push_back(kind);
    // _init_completion -s sets split for a word given as --option=value; a value not completed by
    // the case above then gets nothing.
    script += "            $split && return\n"
              "            if ! $options_ended && [[ $cur == -* ]]; then\n"
              "                COMPREPLY=($(compgen -W " +
              ShellWords(options) +
              " -- \"$cur\"))\n"
              "                return\n"
              "            fi\n"
              "            _filedir '@(" +
              Joined(kinds, "|") +
              ")'\n"
              "            ;;\n";
  }
  // The && registers the completion only if the function was defined.
  script +=
      "    esac\n"
      "} &&\n"
      "    complete -F _quorvel quorvel\n";
  return script;
}

}  // namespace quorvel
