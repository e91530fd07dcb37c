// A reader of the VCD files the simulator writes, for the tests: the
// header's variables, then "#time" lines and value changes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace ravx::test {

// Parses the whole dump in the constructor, reading it as whitespace-separated words; malformed
// input fails a non-fatal gtest expectation and parsing goes on.
struct Vcd {
    // A name declared twice keeps its last id and width.
    std::map<std::string, std::pair<char, int>> vars;  // name -> id, width
    std::string timescale, scope;
    bool definitionsEnded = false;
    // id -> (time -> value as written, without the leading 'b')
    std::map<char, std::map<uint64_t, std::string>> changes;
    // The most recent "#time" read, or 0 if none was seen.
    uint64_t lastTime = 0;

    explicit Vcd(const std::string& text)
    {
        std::istringstream in(text);
        std::string word;
        uint64_t now = 0;
        // Separates "no time yet" from time 0, so the first "#" may be any value and each later
        // one must be strictly larger.
        bool timeSeen = false;
        while (in >> word) {
            if (word == "$timescale") {
                std::string part;
                while (in >> part && part != "$end")
                    timescale += (timescale.empty() ? "" : " ") + part;
            } else if (word == "$scope") {
                std::string kind, name, end;
                in >> kind >> name >> end;
                scope = kind + " " + name;
                EXPECT_EQ(end, "$end");
            } else if (word == "$var") {
                std::string type, id, name, end;
                int width = 0;
                in >> type >> width >> id >> name >> end;
                EXPECT_EQ(type, "wire");
                EXPECT_EQ(id.size(), 1u);
                EXPECT_EQ(end, "$end");
                vars[name] = {id[0], width};
            } else if (word == "$enddefinitions") {
                in >> word;
                definitionsEnded = true;
            } else if (word == "$dumpvars" || word == "$end") {
            } else if (word[0] == '$') {
                // Other sections, such as a comment, are skipped up to their own "$end".
                while (in >> word && word != "$end") {
                }
            } else if (word[0] == '#') {
                const uint64_t t = std::stoull(word.substr(1));
                EXPECT_TRUE(!timeSeen || t > now) << "time goes forward: " << word;
                now = t;
                timeSeen = true;
                lastTime = t;
            } else if (word[0] == 'b') {
                std::string id;
                in >> id;
                EXPECT_TRUE(timeSeen);
                // A vector change "b0101 !" records "0101" for id '!' at the current time.
                changes[id[0]][now] = word.substr(1);
            } else {
                EXPECT_TRUE(word.size() == 2 && (word[0] == '0' || word[0] == '1')) << word;
                // A scalar change "1!" records "1" for id '!'.
                changes[word[1]][now] = word.substr(0, 1);
            }
        }
    }
    // The value of a signal at time t, as written.
    std::string At(const std::string& name, uint64_t t) const
    {
        const auto& c = changes.at(vars.at(name).first);
        // With changes at 0 and 10, At(name, 5) finds 10 here and steps back to the value written
        // at 0; "?" means nothing was written by t.
        auto it = c.upper_bound(t);
        if (it == c.begin())
            return "?";
        return std::prev(it)->second;
    }
};

// Writes the low `width` bits, most significant first: Bits(5, 4) gives "0101".
inline std::string Bits(unsigned v, int width)
{
    std::string s;
    for (int i = width - 1; i >= 0; --i)
        s += (v >> i) & 1u ? '1' : '0';
    return s;
}

}  // namespace ravx::test
