// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// The class library's exceptions and message texts.

#include <exception>
#include <string>

namespace vcl {

/// The root of the class library's exceptions: a message for the user.
class Exception : public std::exception {
public:
    /// An exception that shows message.
    explicit Exception(std::string message)
        : FMessage(std::move(message))
    {
    }

    /// The message for the user.
    const std::string& Message() const { return FMessage; }
    /// The message, for code that catches std::exception.
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

/// Raised to end an operation quietly: the message loop drops it unseen.
class EAbort : public Exception {
public:
    /// An abort with the message "Operation aborted".
    EAbort()
        : Exception("Operation aborted")
    {
    }
};

/// Raised when a value cannot be taken as asked, such as Assign from a class that cannot be copied.
class EConvertError : public Exception {
    using Exception::Exception;
};

/// Raised for a bad component name, list index or registration, or a class that cannot be made.
class EComponentError : public Exception {
    using Exception::Exception;
};

/// Raised for a request the control's state forbids: focus for a hidden control, a window without a
/// parent.
class EInvalidOperation : public Exception {
    using Exception::Exception;
};

/// Raised when the window system cannot make a window, bitmap or timer.
class EOutOfResources : public Exception {
    using Exception::Exception;
};

/// Raised when a stream cannot be written, and the base of the reading errors.
class EFilerError : public Exception {
    using Exception::Exception;
};

/// Raised when a stream or a stored description cannot be read, naming what and where.
class EReadError : public EFilerError {
    using EFilerError::EFilerError;
};

/// Raised when a stored description names a class that is not registered.
class EClassNotFound : public EFilerError {
    using EFilerError::EFilerError;
};

/// Raised when the program has no resource of the name asked for.
class EResNotFound : public Exception {
    using Exception::Exception;
};

/// Raised when image data is no image the library reads.
class EInvalidGraphic : public Exception {
    using Exception::Exception;
};

/// The library's message texts; %s stands for the text put in by Format.
namespace message {
/// A control that needs a window has no parent to put it in.
inline constexpr const char* ParentRequired = "Control '%s' has no parent window";
/// Assign was given a source it cannot take.
inline constexpr const char* AssignError = "Cannot assign a %s to a %s";
/// RegisterComponents was called without a designer.
inline constexpr const char* InvalidComponentRegistration = "Invalid component registration";
/// A stored description names a class that is not registered.
inline constexpr const char* ClassNotFound = "Class %s not found";
/// Another component of the owner has the name.
inline constexpr const char* DuplicateName = "A component named %s already exists";
/// The name is no identifier.
inline constexpr const char* InvalidName = "'%s' is not a valid component name";
/// A stored description sets a property the class does not have.
inline constexpr const char* UnknownProperty = "Property %s does not exist";
/// A stored value does not fit its property.
inline constexpr const char* InvalidPropertyValue = "Invalid property value";
/// The program has no resource of that name.
inline constexpr const char* ResourceNotFound = "Resource %s not found";
/// SetFocus was asked of a control that cannot take the focus.
inline constexpr const char* CannotFocus = "Cannot focus a disabled or invisible window";
/// Image data is no image the library reads.
inline constexpr const char* InvalidBitmap = "Bitmap image is not valid";
} // namespace message

/// Puts each argument in place of the next %s of pattern, in order; "%%" is a
/// single percent sign. Extra %s without an argument stay as they are.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> arguments);

} // namespace vcl
