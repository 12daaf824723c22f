#pragma once
// Result of a crypto operation: a value, or an error that says which argument or step failed.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <variant>

namespace arena {

struct CryptoError {
    /// Name of the missing argument ("plainText", "cipherText", "Key", "IV"); empty for errors of the
    /// cipher or of decoding.
    std::string parameter;
    std::string message;

    static CryptoError MissingArgument(std::string name) {
        std::string text = "argument missing or empty: " + name;
        return {std::move(name), std::move(text)};
    }
    static CryptoError Failure(std::string text) { return {"", std::move(text)}; }
};

template <class T>
class CryptoResult {
public:
    CryptoResult(T value) : state(std::in_place_index<0>, std::move(value)) {}
    CryptoResult(CryptoError error) : state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state.index() == 0; }
    explicit operator bool() const { return ok(); }

    /// The value; reading it from a failed result is a programming error and aborts.
    const T& value() const& { return std::get<0>(Checked(true)); }
    T& value() & { return std::get<0>(Checked(true)); }
    T&& value() && { return std::get<0>(std::move(Checked(true))); }

    /// The error; reading it from a successful result aborts.
    const CryptoError& error() const { return std::get<1>(Checked(false)); }

private:
    const std::variant<T, CryptoError>& Checked(bool wantValue) const {
        if (ok() != wantValue) Abort(wantValue);
        return state;
    }
    std::variant<T, CryptoError>& Checked(bool wantValue) {
        if (ok() != wantValue) Abort(wantValue);
        return state;
    }
    [[noreturn]] void Abort(bool wantValue) const {
        std::fprintf(stderr, "CryptoResult: %s read from a %s result%s%s\n", wantValue ? "value" : "error",
                     wantValue ? "failed" : "successful", wantValue ? ": " : "",
                     wantValue ? std::get<1>(state).message.c_str() : "");
        std::abort();
    }

    std::variant<T, CryptoError> state;
};

}  // namespace arena
