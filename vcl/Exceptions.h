// SPDX-License-Identifier: MIT

#pragma once

#include <exception>
#include <string>

namespace vcl {

// The root of the class library's exceptions: a message for the user.
class Exception : public std::exception {
public:
    explicit Exception(std::string message)
        : FMessage(std::move(message))
    {
    }

    const std::string& Message() const { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// Raised to end an operation quietly: the message loop drops it unseen.
class EAbort : public Exception {
public:
    EAbort()
        : Exception("Operation aborted")
    {
    }
};

class EConvertError : public Exception {
    using Exception::Exception;
};

class EComponentError : public Exception {
    using Exception::Exception;
};

class EInvalidOperation : public Exception {
    using Exception::Exception;
};

class EOutOfResources : public Exception {
    using Exception::Exception;
};

class EFilerError : public Exception {
    using Exception::Exception;
};

class EReadError : public EFilerError {
    using EFilerError::EFilerError;
};

class EClassNotFound : public EFilerError {
    using EFilerError::EFilerError;
};

class EResNotFound : public Exception {
    using Exception::Exception;
};

class EInvalidGraphic : public Exception {
    using Exception::Exception;
};

// The library's message texts; %s stands for the text put in by Format.
namespace message {
inline constexpr const char* ParentRequired = "Control '%s' has no parent window";
inline constexpr const char* AssignError = "Cannot assign a %s to a %s";
inline constexpr const char* InvalidComponentRegistration = "Invalid component registration";
inline constexpr const char* ClassNotFound = "Class %s not found";
inline constexpr const char* DuplicateName = "A component named %s already exists";
inline constexpr const char* InvalidName = "'%s' is not a valid component name";
inline constexpr const char* UnknownProperty = "Property %s does not exist";
inline constexpr const char* InvalidPropertyValue = "Invalid property value";
inline constexpr const char* ResourceNotFound = "Resource %s not found";
inline constexpr const char* CannotFocus = "Cannot focus a disabled or invisible window";
inline constexpr const char* InvalidBitmap = "Bitmap image is not valid";
} // namespace message

// Puts each argument in place of the next %s of pattern, in order; "%%" is a
// single percent sign. Extra %s without an argument stay as they are.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> arguments);

} // namespace vcl
