// @SaveData layouts that depend on the network size and on string variables,
// neither of which a script can set yet: sequences at small neuron counts and
// strings holding numbers, empty text and bytes of 128 and above.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/output.h"
#include "data/save_data.h"
#include "runtime_fixture.h"
#include "store/network_globals.h"
#include "store/system_var.h"

namespace {

std::string int32Bytes(std::int32_t v)
{
    std::string s(sizeof v, '\0');
    std::memcpy(s.data(), &v, sizeof v);
    return s;
}

// One level-4 record as a little-endian host writes it.
std::string record(std::int32_t type, std::int32_t mrows, std::int32_t ncols, const std::string& name,
                   std::initializer_list<double> values)
{
    std::string s = int32Bytes(type) + int32Bytes(mrows) + int32Bytes(ncols) + int32Bytes(0) +
                    int32Bytes(static_cast<std::int32_t>(name.size() + 1)) + name + '\0';
    for (double v : values) {
        char bytes[sizeof v];
        std::memcpy(bytes, &v, sizeof v);
        s.append(bytes, sizeof bytes);
    }
    return s;
}

class SaveDataTest : public testrt::RuntimeTest {
protected:
    std::filesystem::path dir;
    std::ostringstream out;

    void SetUp() override
    {
        Output::StdOut = &out;
        dir = std::filesystem::temp_directory_path() /
              ("solvane-save-" + std::to_string(::getpid()) + "-" +
               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs @SaveData on the words and returns the bytes of the file written.
    std::string save(const std::string& from, std::vector<std::string> flags)
    {
        const std::string file = (dir / "out").string();
        ArgTokenList args = {{"-from", false}, {from, false}, {"-to", false}, {file, false}};
        for (const auto& f : flags) args.push_back({f, false});
        SaveData(args);
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(SaveDataTest, SequenceLayoutsFollowTheNeuronCount)
{
    SystemVar::insertSequence("S", UISeq{{0, 2}, {}, {1}});
    const struct {
        std::uint32_t neurons;
        std::vector<std::string> flags;
        std::string bytes;
    } cases[] = {
        {4, {}, "1 1 1\n1 3 1\n3 2 1\n3 4 0\n"},
        // The last index is N - 1: the entry at (T, N) exists, no closing line.
        {2, {}, "1 1 1\n1 3 1\n3 2 1\n"},
        {4, {"-pad"}, "1 0 1 0 \n0 0 0 0 \n0 1 0 0 \n"},
        // Indices at or past N - 1 get no trailing zeros and are not cut.
        {2, {"-pad"}, "1 0 1 \n0 0 \n0 1 \n"},
        {4, {"-matlab"}, record(0, 4, 3, "S", {1, 1, 3, 3, 1, 3, 2, 4, 1, 1, 1, 0})},
        {2, {"-matlab"}, record(0, 3, 3, "S", {1, 1, 3, 1, 3, 2, 1, 1, 1})},
        // The full form is as wide as the highest index, whatever N is.
        {4, {"-matlab", "-pad"}, record(0, 3, 3, "S", {1, 0, 0, 0, 0, 1, 1, 0, 0})},
        {100, {"-matlab", "-pad"}, record(0, 3, 3, "S", {1, 0, 0, 0, 0, 1, 1, 0, 0})},
    };
    for (const auto& c : cases) {
        ni = c.neurons;
        std::string flags;
        for (const auto& f : c.flags) flags += f + " ";
        EXPECT_EQ(save("S", c.flags), c.bytes) << "N = " << c.neurons << " " << flags;
    }
}

TEST_F(SaveDataTest, StringVariablesAreNumbersOrText)
{
    const struct {
        std::string text;
        bool matlab;
        std::string bytes;
        const char* word;
    } cases[] = {
        {"abc", true, record(1, 1, 3, "V", {97, 98, 99}), "string"},
        {"abc", false, "abc\n", "string"},
        {".5", true, record(0, 1, 1, "V", {0.5}), "number"},
        {".5", false, ".5\n", "number"},
        {"-2e3", true, record(0, 1, 1, "V", {-2000}), "number"},
        // The empty text counts as a number and reads as 0.
        {"", true, record(0, 1, 1, "V", {0}), "number"},
        {"", false, "\n", "number"},
        {"12abc", true, record(1, 1, 5, "V", {49, 50, 97, 98, 99}), "string"},
        // Bytes of 128 and above are written as signed codes.
        {"\xe9x", true, record(1, 1, 2, "V", {-23, 120}), "string"},
    };
    for (const auto& c : cases) {
        SystemVar::SetStrVar("V", c.text);
        out.str("");
        EXPECT_EQ(save("V", c.matlab ? std::vector<std::string>{"-matlab"} : std::vector<std::string>{}),
                  c.bytes)
            << "text '" << c.text << "' matlab " << c.matlab;
        EXPECT_EQ(out.str(), std::string("Wrote ") + c.word + " V to file " + (dir / "out").string() + "\n");
    }
    SystemVar::StrVar.erase("V");
}

}  // namespace
