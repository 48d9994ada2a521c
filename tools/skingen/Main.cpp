// SPDX-License-Identifier: MIT

#include "forms/FormError.h"
#include "forms/ImageData.h"
#include "platform/gfx/AtomicFile.h"
#include "platform/gfx/Error.h"
#include "platform/gfx/InputFile.h"
#include "platform/gfx/Png.h"
#include "tools/skingen/Icon.h"
#include "tools/skingen/Output.h"
#include "tools/skingen/Preview.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// An icon image is at most 256 x 256 pixels, which even stored uncompressed
// takes well under a megabyte; this leaves room for whatever else a drawing
// program puts into the file, and refuses an endless input such as a device.
constexpr std::size_t kLargestImageFile = std::size_t(16) << 20;

void PrintUsage()
{
    std::fputs("usage: skingen OUTDIR [--preview FILE.png]\n"
               "       skingen --icon FILE.ico [--largest N] IMAGE.png...\n"
               "Writes OUTDIR/skins/NimboCheck{1,4,5,6,8}.bmp, OUTDIR/MainIcon.ico and\n"
               "OUTDIR/icons/NxN.png (the icon at the desktop's sizes);\n"
               "with --preview also a sheet that shows them enlarged.\n"
               "With --icon, writes the PNG images (those of at most N pixels a side)\n"
               "into one icon file in true colour.\n"
               "       skingen --image-data FILE STRIP.bmp [DPI:PICTURE.png...]\n"
               "With --image-data, writes the image data a form stores for a strip:\n"
               "its byte count, the BMP file and the density set of the pictures.\n",
        stderr);
}

// The program's icon at the desktop's sizes, as its build embeds them: the
// theme's PNG files turned into images that need no decompression to read.
void WriteIconFile(const char* output, int largest, std::span<char*> inputs)
{
    constexpr int kLargestIconSide = 256;
    std::vector<gfx::Bitmap> images;
    for (const char* input : inputs) {
        // Its errors name the input already.
        const std::vector<std::byte> bytes = gfx::ReadWholeFile(input, kLargestImageFile);
        try {
            gfx::Bitmap image = gfx::DecodePng(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), kLargestIconSide);
            if (image.Width() <= largest && image.Height() <= largest)
                images.push_back(std::move(image));
        } catch (const gfx::Error& error) {
            throw gfx::Error(std::string(input) + ": " + error.what());
        }
    }
    if (images.empty())
        throw gfx::Error("none of the images is at most " + std::to_string(largest) + " pixels a side");
    const std::vector<std::uint8_t> bytes = skingen::EncodeTrueColourIcon(images);
    // The icon file is named on the command line: a link there is followed.
    gfx::WriteFileAtomically(output, std::as_bytes(std::span(bytes)), gfx::Links::Follow);
}

// The largest strip file read: a BMP of a 39 x 234 strip at 288 dpi is
// 36 kilobytes, so this leaves room for far larger ones.
constexpr std::size_t kLargestStripFile = std::size_t(16) << 20;

std::vector<std::uint8_t> ReadBytes(const char* path)
{
    const std::vector<std::byte> bytes = gfx::ReadWholeFile(path, kLargestStripFile);
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return { first, first + bytes.size() };
}

// The stored image data of a strip with its density set, from the files
// skingen wrote for it: what scripts/update-demo-form puts into the form.
void WriteImageData(const char* output, const char* strip, std::span<char*> pictures)
{
    std::vector<forms::DensityPicture> set;
    for (const char* argument : pictures) {
        const std::string text = argument;
        const std::size_t colon = text.find(':');
        const int density = colon == std::string::npos ? 0 : std::atoi(text.substr(0, colon).c_str());
        if (density <= 0)
            throw gfx::Error("'" + text + "' is not DPI:PICTURE.png");
        const std::string path = text.substr(colon + 1);
        try {
            set.push_back(forms::MakeDensityPicture(density, ReadBytes(path.c_str())));
        } catch (const forms::FormError& error) {
            throw gfx::Error(path + ": " + error.what());
        }
    }
    std::vector<std::uint8_t> data;
    try {
        data = forms::EncodeImageData(ReadBytes(strip), set);
    } catch (const forms::FormError& error) {
        throw gfx::Error(std::string("the density set: ") + error.what());
    }
    gfx::WriteFileAtomically(output, std::as_bytes(std::span(data)), gfx::Links::Follow);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--image-data") == 0) {
        try {
            WriteImageData(argv[2], argv[3], std::span(argv + 4, std::size_t(argc - 4)));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "skingen: %s\n", error.what());
            return 1;
        }
        return 0;
    }
    const bool icon = argc >= 4 && std::strcmp(argv[1], "--icon") == 0;
    int largest = 256;
    int firstImage = 3;
    if (icon && std::strcmp(argv[3], "--largest") == 0) {
        largest = argc > 5 ? std::atoi(argv[4]) : 0;
        firstImage = 5;
    }
    if ((!icon && argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--preview") == 0)) || largest <= 0) {
        PrintUsage();
        return 2;
    }
    try {
        if (icon) {
            WriteIconFile(argv[2], largest, std::span(argv + firstImage, std::size_t(argc - firstImage)));
            return 0;
        }
        skingen::WriteFiles(argv[1], skingen::GenerateFiles());
        if (argc == 4)
            gfx::WritePng(skingen::DrawPreview(), argv[3], gfx::PngAlpha::Opaque);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "skingen: %s\n", error.what());
        return 1;
    }
    return 0;
}
