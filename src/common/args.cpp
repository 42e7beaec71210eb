#include "zuvo/args.h"

#include <cmath>
#include <limits>

namespace zuvo {

const char* py_type(const Json& v) {
    if (v.is_null()) return "NoneType";
    if (v.is_boolean()) return "bool";
    if (v.is_number_integer()) return "int";
    if (v.is_number_float()) return "float";
    if (v.is_string()) return "str";
    if (v.is_array()) return "list";
    if (v.is_object()) return "dict";
    return "bytes";
}

namespace {

const char* wanted(ArgType t) {
    switch (t) {
        case ArgType::String: return "str";
        case ArgType::Integer: return "int";
        case ArgType::Number: return "float";
        case ArgType::Array: return "list";
        case ArgType::Object: return "dict";
        default: return "object";
    }
}

std::string prefix(const BindOptions& o) { return o.tool.empty() ? std::string() : o.tool + "() "; }

[[noreturn]] void wrong_kind(const BindOptions& o, const Param& p, const Json& v) {
    throw ArgsError(prefix(o) + "argument '" + p.name + "' must be " + wanted(p.type) + ", not " + py_type(v));
}

Json convert(const BindOptions& o, const Param& p, const Json& v) {
    if (p.type == ArgType::Any) return v;
    if (p.type == ArgType::Boolean) return truthy(v);
    if (v.is_null() && p.fallback && p.fallback->is_null()) return v;
    switch (p.type) {
        case ArgType::String:
            if (!v.is_string()) wrong_kind(o, p, v);
            return v;
        case ArgType::Integer: {
            if (!v.is_number() && !v.is_boolean()) wrong_kind(o, p, v);
            const std::optional<long long> n = py_int(v);
            if (!n) throw ArgsError(prefix(o) + "argument '" + p.name + "' is out of the integer range");
            return *n;
        }
        case ArgType::Number:
            if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
            if (!v.is_number()) wrong_kind(o, p, v);
            return v.get<double>();
        case ArgType::Array:
            if (!v.is_array()) wrong_kind(o, p, v);
            return v;
        case ArgType::Object:
            if (!v.is_object()) wrong_kind(o, p, v);
            return v;
        default:
            return v;
    }
}

}  // namespace

const char* arg_type_name(ArgType type) {
    switch (type) {
        case ArgType::String: return "string";
        case ArgType::Integer: return "integer";
        case ArgType::Number: return "number";
        case ArgType::Boolean: return "boolean";
        case ArgType::Array: return "array";
        case ArgType::Object: return "object";
        case ArgType::Any: return "any";
    }
    return "any";
}

std::optional<long long> py_int(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_unsigned()) {
        const auto u = v.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
        return static_cast<long long>(u);
    }
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return std::nullopt;
        return static_cast<long long>(d);
    }
    return std::nullopt;
}

BoundArgs bind_args(const Json& args, const std::vector<Param>& params, const BindOptions& options) {
    if (!args.is_object())
        throw ArgsError(prefix(options) + "argument after ** must be a mapping, not " + py_type(args));
    auto find = [&](const std::string& name) -> const Param* {
        for (const Param& p : params)
            if (p.name == name) return &p;
        return nullptr;
    };
    if (!options.ignore_unknown) {
        for (auto it = args.begin(); it != args.end(); ++it)
            if (!find(it.key())) throw ArgsError(prefix(options) + "got an unexpected keyword argument '" + it.key() + "'");
    }
    std::vector<std::string> missing;
    for (const Param& p : params)
        if (p.required() && !args.contains(p.name)) missing.push_back("'" + p.name + "'");
    if (!missing.empty()) {
        std::string list;
        for (size_t i = 0; i < missing.size(); ++i) {
            if (i > 0) list += i + 1 == missing.size() ? (missing.size() > 2 ? ", and " : " and ") : ", ";
            list += missing[i];
        }
        throw ArgsError(prefix(options) + "missing " + std::to_string(missing.size()) + " required argument" +
                        (missing.size() > 1 ? "s" : "") + ": " + list);
    }
    BoundArgs out;
    for (const Param& p : params) {
        const auto it = args.find(p.name);
        const bool given = it != args.end();
        out.given_[p.name] = given;
        // Defaults are the tool's own values and are taken as written.
        out.values_[p.name] = given ? convert(options, p, *it) : *p.fallback;
    }
    return out;
}

const Json& BoundArgs::value(const std::string& name) const {
    const auto it = values_.find(name);
    if (it == values_.end()) throw std::logic_error("no parameter named '" + name + "'");
    return *it;
}

bool BoundArgs::given(const std::string& name) const {
    const auto it = given_.find(name);
    if (it == given_.end()) throw std::logic_error("no parameter named '" + name + "'");
    return it->second;
}

std::string BoundArgs::str(const std::string& name) const {
    const Json& v = value(name);
    if (!v.is_string()) throw std::logic_error("parameter '" + name + "' is not a text");
    return v.get<std::string>();
}

QString BoundArgs::text(const std::string& name) const {
    const std::string s = str(name);
    return QString::fromUtf8(s.data(), int(s.size()));
}

long long BoundArgs::integer(const std::string& name) const {
    const std::optional<long long> n = py_int(value(name));
    if (!n) throw std::logic_error("parameter '" + name + "' is not an integer");
    return *n;
}

double BoundArgs::number(const std::string& name) const {
    const Json& v = value(name);
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (!v.is_number()) throw std::logic_error("parameter '" + name + "' is not a number");
    return v.get<double>();
}

bool BoundArgs::boolean(const std::string& name) const { return truthy(value(name)); }

const Json& BoundArgs::array(const std::string& name) const {
    const Json& v = value(name);
    if (!v.is_array() && !v.is_null()) throw std::logic_error("parameter '" + name + "' is not a list");
    return v;
}

const Json& BoundArgs::object(const std::string& name) const {
    const Json& v = value(name);
    if (!v.is_object() && !v.is_null()) throw std::logic_error("parameter '" + name + "' is not a map");
    return v;
}

}  // namespace zuvo
