// formconv: converts a stored form between its binary and text encodings.
//
//   formconv [--resource NAME] [--lf] [--fpc] IN OUT
//   formconv --text [--fpc] IN
//   formconv --help | --version
//
// IN is read whole and converted to the other encoding: a binary form (bare
// or behind a resource header) becomes text, text becomes a bare binary
// stream, or one behind the 16-bit resource header named NAME. "-" stands for
// standard input or output. Nothing is written when IN cannot be read.
// --text shows any form as text on standard output, as git's text converter
// for forms: binary is converted, text is copied untouched.

#include "vcl/BinaryFormWriter.h"
#include "vcl/FormError.h"
#include "vcl/FormParser.h"
#include "vcl/TextFormWriter.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

enum class Mode { Convert, Text, Help, Version };

struct Arguments {
    Mode Action = Mode::Convert;
    std::optional<std::string> ResourceName;
    bool UnixLineBreaks = false;
    vcl::ValueNumbering Numbering = vcl::ValueNumbering::Delphi;
    std::string Input;
    std::string Output;
};

void PrintUsage(std::ostream& out)
{
    out << "usage: formconv [--resource NAME] [--lf] [--fpc] IN OUT\n"
           "       formconv --text [--fpc] IN\n"
           "       formconv --help | --version\n"
           "  converts a stored form from binary to text or from text to binary\n"
           "  --resource NAME  put binary output behind a 16-bit resource header named NAME\n"
           "  --lf             end text lines with LF instead of CR LF\n"
           "  --fpc            read and write value codes 21 and up as Free Pascal does\n"
           "  --text           write IN as text to standard output: binary converted\n"
           "                   with LF line ends, text copied as it is (for git diff)\n"
           "  IN, OUT          file names; - for standard input or output\n"
           "exit status: 0 done, 1 bad input, 2 bad usage\n";
}

std::optional<Arguments> ParseArguments(int argc, char** argv)
{
    Arguments arguments;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help") {
            arguments.Action = Mode::Help;
            return arguments;
        } else if (argument == "--version") {
            arguments.Action = Mode::Version;
            return arguments;
        } else if (argument == "--text") {
            arguments.Action = Mode::Text;
        } else if (argument == "--resource" && i + 1 < argc) {
            arguments.ResourceName = argv[++i];
        } else if (argument == "--lf") {
            arguments.UnixLineBreaks = true;
        } else if (argument == "--fpc") {
            arguments.Numbering = vcl::ValueNumbering::FreePascal;
        } else if (argument.size() > 1 && argument.front() == '-') {
            return std::nullopt;
        } else {
            files.push_back(argument);
        }
    }
    if (arguments.Action == Mode::Text) {
        // Text goes to standard output, so there is no binary output to shape.
        if (files.size() != 1 || arguments.ResourceName)
            return std::nullopt;
        arguments.Input = files[0];
        arguments.Output = "-";
        arguments.UnixLineBreaks = true;
        return arguments;
    }
    if (files.size() != 2)
        return std::nullopt;
    arguments.Input = files[0];
    arguments.Output = files[1];
    return arguments;
}

std::vector<std::byte> ReadAll(const std::string& name)
{
    std::vector<char> bytes;
    if (name == "-") {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream file(name, std::ios::binary);
        if (!file)
            throw std::runtime_error("cannot open for reading");
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad())
            throw std::runtime_error("cannot read");
    }
    const auto* first = reinterpret_cast<const std::byte*>(bytes.data());
    return { first, first + bytes.size() };
}

void WriteAll(const std::string& name, const void* data, std::size_t size)
{
    if (name == "-") {
        std::cout.write(static_cast<const char*>(data), std::streamsize(size));
        std::cout.flush();
        if (!std::cout)
            throw std::runtime_error("cannot write to standard output");
        return;
    }
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(data), std::streamsize(size));
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + name);
}

} // namespace

int main(int argc, char** argv)
{
    const auto arguments = ParseArguments(argc, argv);
    if (!arguments) {
        PrintUsage(std::cerr);
        return kExitUsage;
    }
    if (arguments->Action == Mode::Help) {
        PrintUsage(std::cout);
        return 0;
    }
    if (arguments->Action == Mode::Version) {
        std::cout << "formconv " << NIMBO_VERSION << "\n";
        return 0;
    }
    std::ios::sync_with_stdio(false);
    try {
        const std::vector<std::byte> input = ReadAll(arguments->Input);
        const auto encoding = vcl::DetectFormEncoding(input);
        // A text form shown for a difference is shown as it is: rewriting
        // it would hide changes to its layout.
        if (arguments->Action == Mode::Text && encoding == vcl::FormEncoding::Text) {
            WriteAll(arguments->Output, input.data(), input.size());
            return 0;
        }
        const vcl::StoredObject form = vcl::ParseForm(input, { arguments->Numbering });
        if (encoding == vcl::FormEncoding::Binary) {
            const std::string text = vcl::WriteTextForm(form, { arguments->UnixLineBreaks ? "\n" : "\r\n" });
            WriteAll(arguments->Output, text.data(), text.size());
        } else {
            const std::vector<std::byte> binary
                = vcl::WriteBinaryForm(form, { arguments->Numbering, arguments->ResourceName });
            WriteAll(arguments->Output, binary.data(), binary.size());
        }
    } catch (const std::exception& error) {
        std::cerr << "formconv: " << arguments->Input << ": " << error.what() << "\n";
        return kExitFailure;
    }
    return 0;
}
