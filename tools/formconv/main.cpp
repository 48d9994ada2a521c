// SPDX-License-Identifier: MIT

// formconv: converts a stored form between its binary and text encodings.
//
//   formconv [--resource NAME] [--lf] [--fpc] [--] IN OUT
//   formconv --text [--fpc] [--] IN
//   formconv --help | --version
//
// IN is read whole and converted to the other encoding: a binary form (bare
// or behind a resource header) becomes text, text becomes a bare binary
// stream, or one behind the 16-bit resource header named NAME. "-" stands for
// standard input or output; "--" ends the options. An IN of more than 64 MiB
// is no stored form and is refused. OUT is replaced only once the whole
// conversion is written: on any failure IN and OUT stay as they were. Every
// message names the file it is about and the reason. --text shows any form
// as text on standard output, as git's text converter for forms: binary is
// converted, text is copied untouched, and an input that cannot be shown
// (damaged, no form, too large) gives one line with the reason and its first
// bytes in hex, and ends with 0, so that git shows it and goes on.

#include "forms/BinaryFormWriter.h"
#include "forms/FormError.h"
#include "forms/FormParser.h"
#include "forms/TextFormWriter.h"
#include "platform/gfx/AtomicFile.h"
#include "platform/gfx/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Stored forms are kilobytes; anything beyond this is not one, and reading
// it whole would only use up memory.
constexpr std::size_t kInputLimit = std::size_t(64) << 20;

// How much of an input that cannot be shown as text the notice quotes.
constexpr std::size_t kNoticeBytes = 16;

constexpr std::string_view kStandardStream = "-";

enum class Mode { Convert, Text, Help, Version };

struct Arguments {
    Mode Action = Mode::Convert;
    std::optional<std::string> ResourceName;
    bool UnixLineBreaks = false;
    forms::ValueNumbering Numbering = forms::ValueNumbering::Delphi;
    std::string Input;
    std::string Output;
};

// What went wrong with the command line, for the usage message.
struct UsageError {
    std::string Message;
};

// A failure that is about one file: its name (as given, or "standard
// input"/"standard output") and what happened to it.
struct FileProblem {
    std::string File;
    std::string Message;
};

void PrintUsage(std::FILE* out)
{
    std::fputs("usage: formconv [--resource NAME] [--lf] [--fpc] [--] IN OUT\n"
               "       formconv --text [--fpc] [--] IN\n"
               "       formconv --help | --version\n"
               "  converts a stored form from binary to text or from text to binary\n"
               "  --resource NAME  put binary output behind a 16-bit resource header named NAME\n"
               "  --lf             end text lines with LF instead of CR LF\n"
               "  --fpc            read and write value codes 21 and up as Free Pascal does\n"
               "  --text           write IN as text to standard output: binary converted\n"
               "                   with LF line ends, text copied as it is (for git diff);\n"
               "                   a damaged form gives one line saying why, and status 0\n"
               "  --               end of the options: what follows are file names\n"
               "  IN, OUT          file names; - for standard input or output\n"
               "exit status: 0 done, 1 bad input, 2 bad usage\n",
        out);
}

// "N given", built by appending: GCC 12 misreads a literal + a temporary
// string as an overlapping copy once optimised.
std::string Given(std::size_t count)
{
    return std::to_string(count).append(" given");
}

std::variant<Arguments, UsageError> ParseArguments(std::span<char*> words)
{
    Arguments arguments;
    std::vector<std::string> files;
    bool options = true;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string word = words[i];
        if (!options || word == kStandardStream || !word.starts_with('-')) {
            files.push_back(word);
        } else if (word == "--") {
            options = false;
        } else if (word == "--help") {
            arguments.Action = Mode::Help;
            return arguments;
        } else if (word == "--version") {
            arguments.Action = Mode::Version;
            return arguments;
        } else if (word == "--text") {
            arguments.Action = Mode::Text;
        } else if (word == "--resource") {
            if (i + 1 == words.size())
                return UsageError { "--resource needs a name" };
            arguments.ResourceName = words[++i];
        } else if (word == "--lf") {
            arguments.UnixLineBreaks = true;
        } else if (word == "--fpc") {
            arguments.Numbering = forms::ValueNumbering::FreePascal;
        } else {
            return UsageError { "unknown option " + word };
        }
    }
    if (arguments.Action == Mode::Text) {
        // Text goes to standard output, so there is no binary output to shape.
        if (arguments.ResourceName)
            return UsageError { "--text writes text: --resource does not apply" };
        if (files.size() != 1)
            return UsageError { std::string("--text needs one file name, ").append(Given(files.size())) };
        arguments.Input = files[0];
        arguments.Output = std::string(kStandardStream);
        arguments.UnixLineBreaks = true;
        return arguments;
    }
    if (files.size() != 2)
        return UsageError { std::string("two file names needed, ").append(Given(files.size())) };
    arguments.Input = files[0];
    arguments.Output = files[1];
    return arguments;
}

std::string InputName(const std::string& name)
{
    return name == kStandardStream ? "standard input" : name;
}

std::vector<std::byte> ReadInput(const std::string& name)
{
    if (name == kStandardStream)
        return gfx::ReadWhole(STDIN_FILENO, kInputLimit, InputName(name));
    return gfx::ReadWholeFile(name, kInputLimit);
}

std::vector<std::byte> BytesOf(std::string_view text)
{
    const auto* first = reinterpret_cast<const std::byte*>(text.data());
    return { first, first + text.size() };
}

// The line --text shows for an input that it cannot show as text. git runs
// its text converter on every version of every form in a log or a diff and
// gives up the whole command when one run fails, so a damaged form, or a
// file that is no form, must not fail it. The first bytes in hex tell two
// damaged versions apart and show what a file that is no form holds.
std::vector<std::byte> NoticeFor(std::string_view reason, std::span<const std::byte> input)
{
    std::string line = "formconv: cannot show as text: ";
    for (const char c : reason) {
        // A reason can quote the input, and the notice must stay one line.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(byte));
            line += escaped;
        } else {
            line += c;
        }
    }
    line += "; first bytes:";
    if (input.empty())
        line += " none";
    for (const std::byte byte : input.first(std::min(input.size(), kNoticeBytes))) {
        char hex[8];
        std::snprintf(hex, sizeof hex, " %02x", unsigned(byte));
        line += hex;
    }
    line += '\n';
    return BytesOf(line);
}

void WriteStandardOutput(std::span<const std::byte> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw FileProblem { "standard output", "cannot write: " + std::string(std::strerror(errno)) };
        }
        bytes = bytes.subspan(std::size_t(written));
    }
}

void WriteOutput(const std::string& name, std::span<const std::byte> bytes)
{
    if (name == kStandardStream) {
        WriteStandardOutput(bytes);
        return;
    }
    try {
        // OUT is the user's to name: a link there is followed and its target
        // replaced, as a shell's redirection would write through it.
        gfx::WriteFileAtomically(name, bytes, gfx::Links::Follow);
    } catch (const gfx::FileError& error) {
        throw FileProblem { name, "cannot write: " + error.Reason() };
    }
}

void Convert(const Arguments& arguments)
{
    const std::string input = InputName(arguments.Input);
    const bool shown = arguments.Action == Mode::Text;
    std::vector<std::byte> bytes;
    try {
        bytes = ReadInput(arguments.Input);
    } catch (const gfx::InputTooLarge& error) {
        if (!shown)
            throw FileProblem { error.Name(), error.Reason() };
        WriteOutput(arguments.Output, NoticeFor(error.Reason(), error.Read()));
        return;
    } catch (const gfx::ReadError& error) {
        throw FileProblem { error.Name(), error.Reason() };
    } catch (const std::bad_alloc&) {
        throw FileProblem { input, "not enough memory" };
    }

    std::vector<std::byte> output;
    try {
        const auto encoding = forms::DetectFormEncoding(bytes);
        // A text form shown for a difference is shown as it is: rewriting it
        // would hide changes to its layout.
        if (shown && encoding == forms::FormEncoding::Text) {
            WriteOutput(arguments.Output, bytes);
            return;
        }
        const forms::StoredObject form = forms::ParseForm(bytes, { arguments.Numbering });
        if (encoding == forms::FormEncoding::Binary)
            output = BytesOf(forms::WriteTextForm(form, { arguments.UnixLineBreaks ? "\n" : "\r\n" }));
        else
            output = forms::WriteBinaryForm(form, { arguments.Numbering, arguments.ResourceName });
    } catch (const forms::FormError& error) {
        if (!shown)
            throw FileProblem { input, error.what() };
        output = NoticeFor(error.what(), bytes);
    } catch (const std::bad_alloc&) {
        throw FileProblem { input, "not enough memory" };
    } catch (const std::exception& error) {
        throw FileProblem { input, error.what() };
    }
    WriteOutput(arguments.Output, output);
}

} // namespace

int main(int argc, char** argv)
{
    const auto parsed = ParseArguments(std::span(argv, std::size_t(argc)).subspan(1));
    if (const auto* usage = std::get_if<UsageError>(&parsed)) {
        std::fprintf(stderr, "formconv: %s\n", usage->Message.c_str());
        PrintUsage(stderr);
        return kExitUsage;
    }
    const Arguments& arguments = std::get<Arguments>(parsed);
    if (arguments.Action == Mode::Help) {
        PrintUsage(stdout);
        return 0;
    }
    if (arguments.Action == Mode::Version) {
        std::printf("formconv %s\n", NIMBO_VERSION);
        return 0;
    }
    try {
        Convert(arguments);
    } catch (const FileProblem& problem) {
        std::fprintf(stderr, "formconv: %s: %s\n", problem.File.c_str(), problem.Message.c_str());
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        std::fputs("formconv: not enough memory\n", stderr);
        return kExitFailure;
    }
    return 0;
}
