// SPDX-License-Identifier: MIT

#include "platform/win32/Resources.h"

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Resource {
    std::string Type; // upper case, or "#n"
    std::string Name; // upper case, or "#n"
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
};

// The table of embedded resources. Entries are added during static
// initialisation and never removed, so handles to them stay valid.
std::vector<std::unique_ptr<Resource>>& Table()
{
    static std::vector<std::unique_ptr<Resource>> table;
    return table;
}

std::string NumberKey(unsigned long number)
{
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about
    // "#" + std::to_string(...) when optimising hard.
    std::string key(1, '#');
    key.append(std::to_string(number));
    return key;
}

std::string Key(LPCSTR nameOrNumber)
{
    if (!nameOrNumber)
        return {};
    if (IS_INTRESOURCE(nameOrNumber))
        return NumberKey(reinterpret_cast<ULONG_PTR>(nameOrNumber));
    std::string key(nameOrNumber);
    // "#12" names resource number 12, as on Windows; anything else after '#'
    // (letters, a number beyond 16 bits) is an ordinary name.
    if (key.size() > 1 && key.size() <= 6 && key[0] == '#'
        && key.find_first_not_of("0123456789", 1) == std::string::npos) {
        const unsigned long number = std::stoul(key.substr(1));
        if (number <= 0xFFFF)
            return NumberKey(number);
    }
    for (char& c : key)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

const Resource* FromHandle(const void* handle)
{
    for (const auto& entry : Table()) {
        if (entry.get() == handle)
            return entry.get();
    }
    return nullptr;
}

} // namespace

HRSRC FindResourceA(HMODULE, LPCSTR name, LPCSTR type)
{
    if (!name || !type)
        return nullptr;
    const std::string nameKey = Key(name);
    const std::string typeKey = Key(type);
    for (const auto& entry : Table()) {
        if (entry->Name == nameKey && entry->Type == typeKey)
            return reinterpret_cast<HRSRC>(entry.get());
    }
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    return FromHandle(resource) ? reinterpret_cast<HGLOBAL>(resource) : nullptr;
}

LPVOID LockResource(HGLOBAL loaded)
{
    const Resource* resource = FromHandle(loaded);
    return resource ? const_cast<std::uint8_t*>(resource->Data) : nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    const Resource* entry = FromHandle(resource);
    return entry ? DWORD(entry->Size) : 0;
}

BOOL FreeResource(HGLOBAL)
{
    return FALSE;
}

namespace win32 {

bool RegisterResource(const char* type, const char* name, const std::uint8_t* data, std::size_t size)
{
    auto entry = std::make_unique<Resource>();
    entry->Type = Key(type);
    entry->Name = Key(name);
    entry->Data = data;
    entry->Size = size;
    Table().push_back(std::move(entry));
    return true;
}

} // namespace win32
