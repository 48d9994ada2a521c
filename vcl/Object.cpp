// SPDX-License-Identifier: MIT

#include "vcl/Object.h"

#include "vcl/TypeInfo.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace vcl {

namespace {

std::string Demangled(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string full = status == 0 && name ? name.get() : type.name();
    // Strip namespaces, but not from inside template arguments.
    std::size_t cut = 0;
    int depth = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        if (full[i] == '<')
            ++depth;
        else if (full[i] == '>')
            --depth;
        else if (depth == 0 && full[i] == ':' && i + 1 < full.size() && full[i + 1] == ':')
            cut = i + 2;
    }
    return full.substr(cut);
}

} // namespace

std::string TObject::ClassName() const
{
    // Demangling is slow and class names are asked for often (radio peers
    // compare them on every check), so each type is demangled once.
    static std::unordered_map<std::type_index, std::string> cache;
    const std::type_info& type = typeid(*this);
    auto found = cache.find(type);
    if (found == cache.end())
        found = cache.emplace(type, Demangled(type)).first;
    return found->second;
}

const TClassInfo& TObject::StaticClassInfo()
{
    static const TClassInfo info("TObject", nullptr);
    return info;
}

bool TObject::InheritsFrom(const TClassInfo& info) const
{
    for (const TClassInfo* c = &ClassInfo(); c; c = c->Parent()) {
        if (c == &info)
            return true;
    }
    return false;
}

void TObject::Dispatch(TMessage& message)
{
    DefaultHandler(message);
}

void TObject::DefaultHandler(TMessage&)
{
}

} // namespace vcl
