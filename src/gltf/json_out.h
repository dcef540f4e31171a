#pragma once

// A small JSON writer for the glTF file's JSON chunk: values appended to a string, commas put
// in as they are needed. Thousands of accessors and channels go out this way in a few
// milliseconds, where building a tree of them first cost most of the export.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class JsonOut {
  public:
    explicit JsonOut(std::string& out) : s_(out) {}

    JsonOut& Object() { return Open('{'); }
    JsonOut& Array() { return Open('['); }
    JsonOut& End() {
        s_ += closers_.back();
        closers_.pop_back();
        first_.pop_back();
        return *this;
    }

    JsonOut& Key(std::string_view k) {
        Separate();
        Quoted(k);
        s_ += ':';
        afterKey_ = true;
        return *this;
    }

    JsonOut& Int(int64_t v) {
        Separate();
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        s_.append(buf, r.ptr);
        return *this;
    }

    // Nine significant digits: a float read back from them is the same float.
    JsonOut& Number(double v) {
        Separate();
        if (!std::isfinite(v)) v = 0;
        char buf[32];
        const int n = std::snprintf(buf, sizeof buf, "%.9g", v);
        s_.append(buf, size_t(n));
        return *this;
    }

    JsonOut& Bool(bool v) {
        Separate();
        s_ += v ? "true" : "false";
        return *this;
    }

    JsonOut& String(std::string_view v) {
        Separate();
        Quoted(v);
        return *this;
    }

    // A value already written as JSON.
    JsonOut& Raw(std::string_view json) {
        Separate();
        s_ += json;
        return *this;
    }

    // Key and value in one call.
    JsonOut& Field(std::string_view k, int64_t v) { return Key(k).Int(v); }
    JsonOut& Field(std::string_view k, int v) { return Key(k).Int(v); }
    JsonOut& Field(std::string_view k, std::string_view v) { return Key(k).String(v); }
    JsonOut& Field(std::string_view k, const char* v) { return Key(k).String(v); }

  private:
    JsonOut& Open(char c) {
        Separate();
        s_ += c;
        closers_.push_back(c == '{' ? '}' : ']');
        first_.push_back(true);
        return *this;
    }

    void Separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (first_.empty()) return;
        if (!first_.back()) s_ += ',';
        first_.back() = false;
    }

    // UTF-8 passes through; quotes, backslashes and control characters are escaped.
    void Quoted(std::string_view v) {
        s_ += '"';
        for (char c : v) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                s_ += '\\';
                s_ += c;
            } else if (u < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(u));
                s_ += buf;
            } else {
                s_ += c;
            }
        }
        s_ += '"';
    }

    std::string& s_;
    std::vector<char> closers_;
    std::vector<bool> first_;
    bool afterKey_ = false;
};
