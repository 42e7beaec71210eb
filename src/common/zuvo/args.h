#pragma once
// Argument binder: turns a tool call's `args` (a JSON object sent by the model) into typed
// values for a declared parameter list, the way a keyword call fn(**args) binds them.
//
//   static const std::vector<zuvo::Param> kParams = {
//       {"query", zuvo::ArgType::String},          // required
//       {"limit", zuvo::ArgType::Integer, 8},      // default 8
//       {"data", zuvo::ArgType::Array, nullptr},   // default null (null then accepted)
//   };
//   const zuvo::BoundArgs a = zuvo::bind_args(args, kParams);  // throws ArgsError
//   a.integer("limit");
//
// Rules per type (a value that does not bind throws ArgsError before the tool runs):
//   String   text only
//   Integer  whole numbers unchanged; other numbers truncated toward zero (2.9 -> 2,
//            -2.9 -> -2); true -> 1, false -> 0; text (even "2"), lists, maps fail
//   Number   any number or boolean, as a double; anything else fails
//   Boolean  the truth of any value: false, 0, 0.0, "", [], {}, null are false ("false" is true)
//   Array    lists only;  Object  maps only
//   Any      whatever arrived, unchanged
// A null value binds only to Boolean, Any, or a parameter whose default is null.
// An argument that names no parameter, or a required parameter left out, also fails
// (unless the options ignore unknown names).
#include <QString>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "zuvo/json.h"

namespace zuvo {

enum class ArgType { String, Integer, Number, Boolean, Array, Object, Any };

// "string", "integer", "number", "boolean", "array", "object", "any".
const char* arg_type_name(ArgType type);

// Python's name for the kind of a JSON value, as its error messages show it: "NoneType", "bool",
// "int", "float", "str", "list", "dict".
const char* py_type(const Json& v);

struct Param {
    // Required parameter.
    Param(std::string name, ArgType type) : name(std::move(name)), type(type) {}
    // Parameter with a default (nullptr for a null default).
    Param(std::string name, ArgType type, Json fallback)
        : name(std::move(name)), type(type), fallback(std::move(fallback)) {}

    std::string name;
    ArgType type;
    std::optional<Json> fallback;  // none: required
    bool required() const { return !fallback.has_value(); }
};

// A binding failure: args not a map, unknown or missing argument, or a value of the wrong kind.
// Its text reads like Python's TypeError for the same keyword call.
class ArgsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BindOptions {
    // Named in error texts as "<tool>() ..."; empty leaves the prefix out.
    std::string tool;
    // Arguments that name no parameter are skipped instead of failing (args.get() style).
    bool ignore_unknown = false;
};

// The bound values. Reading a name that is not declared is a programming error
// (std::logic_error). Values keep the declared type: an Integer reads as a JSON integer, a
// Boolean as a JSON boolean.
class BoundArgs {
public:
    const Json& value(const std::string& name) const;
    bool is_null(const std::string& name) const { return value(name).is_null(); }
    // True when `args` held the name (even with null), false when the default was taken.
    bool given(const std::string& name) const;

    std::string str(const std::string& name) const;   // String parameters
    QString text(const std::string& name) const;      // String parameters, as QString
    long long integer(const std::string& name) const;
    double number(const std::string& name) const;
    bool boolean(const std::string& name) const;
    const Json& array(const std::string& name) const;   // a list, or null where the default is null
    const Json& object(const std::string& name) const;  // a map, or null where the default is null

    // All bound values in declaration order.
    const Json& all() const { return values_; }

private:
    friend BoundArgs bind_args(const Json&, const std::vector<Param>&, const BindOptions&);
    Json values_ = Json::object();
    std::map<std::string, bool> given_;
};

// Binds `args` to `params`; throws ArgsError. `args` itself is never changed.
BoundArgs bind_args(const Json& args, const std::vector<Param>& params, const BindOptions& options = {});

// Python int() of a JSON number or boolean: truncation toward zero; no value for anything
// else or for a number outside the 64-bit range.
std::optional<long long> py_int(const Json& value);

}  // namespace zuvo
