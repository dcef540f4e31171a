// The JSON reader of the glTF import: what it reads, what it refuses, and that a .glb can make
// it read nothing but the file itself.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "gltf/json_in.h"
#include "test_gltf_support.h"

namespace {

using namespace gltftest;

TEST(GltfJson, ReadsValuesOfEveryKind) {
    JsonIn doc;
    std::string problem;
    ASSERT_TRUE(
        doc.Read(" {\"a\": [1, -2.5e2, 0, 0.125, true, false, null, \"x\"],\n"
                 "  \"b\": {\"c\": {}, \"d\": []}, \"a\": 7,\t\"s\": "
                 "\"q\\\"\\\\\\/\\n\\u00e9\\ud83d\\ude00\"}\0\0",
                 problem))
        << problem;
    const JsonRef root = doc.Root();
    ASSERT_TRUE(root.IsObject());
    // Size counts a repeated name as its own member, so the names a, b, a and s make four.
    EXPECT_EQ(root.Size(), 4u);
    const std::vector<JsonRef> a = root.Get("a").Items();  // the first of two "a"
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(a[0].Number(), 1);
    // -2.5e2 is read as -2.5 times 100, which is -250.
    EXPECT_EQ(a[1].Number(), -250);
    EXPECT_EQ(a[3].Number(), 0.125);
    EXPECT_FALSE(a[4].IsNumber());
    // The argument to Number is what it gives back when the value is not a number, so true yields
    // -1 here.
    EXPECT_EQ(a[4].Number(-1), -1) << "true is not a number";
    EXPECT_EQ(a[7].Text(), "x");
    EXPECT_TRUE(root.Get("b").Get("c").IsObject());
    EXPECT_EQ(root.Get("b").Get("c").Size(), 0u);
    EXPECT_TRUE(root.Get("b").Get("d").IsArray());
    EXPECT_TRUE(root.Get("b").Get("d").Items().empty());
    // The escapes come out as UTF-8; the surrogate pair becomes one four-byte sequence, not two
    // three-byte halves.
    EXPECT_EQ(root.Get("s").Text(), "q\"\\/\n\xC3\xA9\xF0\x9F\x98\x80");
    // Asking past what is there gives nothing, never a crash.
    EXPECT_FALSE(root.Get("missing").Exists());
    EXPECT_FALSE(root.Get("missing").Get("deeper").Exists());
    // Each accessor used on the wrong kind of value gives an empty result: Items on a string, Get
    // on an array, and Text on an object.
    EXPECT_TRUE(root.Get("s").Items().empty());
    EXPECT_EQ(root.Get("a").Get("x").Exists(), false);
    EXPECT_EQ(root.Get("b").Text(), "");
    // A number past a double's range is as large as a double goes.
    ASSERT_TRUE(doc.Read("[1e999, -1e999]", problem));
    // 1e999 overflows a double, and the reader keeps it finite instead of giving infinity; the
    // negative one stays below -1e300.
    EXPECT_TRUE(std::isfinite(doc.Root().Items()[0].Number()));
    EXPECT_LT(doc.Root().Items()[1].Number(), -1e300);
}

TEST(GltfJson, RefusesWhatIsNotJson) {
    // One bracket more than kMostDepth, so the reader has to stop on depth before it can find the
    // brackets are never closed.
    const std::string deep(JsonIn::kMostDepth + 1, '[');
    const struct {
        std::string Text;
        const char* Says;
    } cases[] = {
        {"", "ends where a value should be"},
        {"{\"a\": 1", "not closed"},
        {"[1, 2", "not closed"},
        {"[1 2]", "not closed"},
        {"{\"a\" 1}", "without ':'"},
        {"{a: 1}", "without a name"},
        {"\"abc", "string not closed"},
        {"\"a\x01\"", "control character"},
        {"\"\\x\"", "unknown escape"},
        {"\"\\u12zz\"", "not hexadecimal"},
        {"\"\\u12", "short"},
        {"[01]", "not closed"},
        {"-", "not JSON"},
        {"1.", "after its point"},
        {"1e+", "exponent"},
        {"tru", "unknown word"},
        {"[] []", "more text"},
        {deep, "nested too deep"},
    };
    // Each case gets a fresh reader, and a failed Read must leave no root, so no half-built tree
    // is ever seen. "[01]" counts as not closed because the reader takes 0 as the value and then
    // finds 1 where ',' or ']' should be.
    for (const auto& c : cases) {
        JsonIn doc;
        std::string problem;
        EXPECT_FALSE(doc.Read(c.Text, problem)) << c.Text;
        EXPECT_NE(problem.find(c.Says), std::string::npos) << c.Text << ": " << problem;
        EXPECT_FALSE(doc.Root().Exists());
    }
    // As deep as allowed is read.
    JsonIn doc;
    std::string problem;
    // Exactly kMostDepth levels are accepted, so the limit includes its own value.
    const std::string deepest =
        std::string(JsonIn::kMostDepth, '[') + std::string(JsonIn::kMostDepth, ']');
    EXPECT_TRUE(doc.Read(deepest, problem)) << problem;
}

// The .glb with its JSON chunk replaced by what edit makes of it.
Bytes WithJson(const Bytes& glb, const std::function<std::string(std::string)>& edit) {
    // A .glb starts with a 12-byte header whose total length sits at byte 8. The first chunk
    // header follows, with its length at 12 and its type at 16, so the JSON text starts at byte
    // 20.
    uint32_t jsonLength = 0;
    std::memcpy(&jsonLength, glb.data() + 12, 4);
    std::string json = edit(std::string(glb.begin() + 20, glb.begin() + 20 + jsonLength));
    while (json.size() % 4 != 0) json += ' ';
    Bytes out(glb.begin(), glb.begin() + 12);
    const uint32_t newLength = uint32_t(json.size());
    // The total changes only by the change in JSON length. For example, a 1000-byte file whose
    // 200-byte JSON becomes 204 bytes is now 1004 bytes.
    const uint32_t total = uint32_t(glb.size() - jsonLength + newLength);
    std::memcpy(out.data() + 8, &total, 4);
    out.resize(20);
    std::memcpy(out.data() + 12, &newLength, 4);
    std::memcpy(out.data() + 16, "JSON", 4);
    out.insert(out.end(), json.begin(), json.end());
    // Everything after the old JSON chunk, the binary chunk included, is copied unchanged.
    out.insert(out.end(), glb.begin() + 20 + jsonLength, glb.end());
    return out;
}

// A buffer named by a URI (another file, or data in the JSON) is never read: its animations'
// tracks cannot be read, and the import says so.
TEST(GltfJson, BuffersOutsideTheFileAreNeverRead) {
    const ExportedFigure figure(6);
    const Bytes& glb = figure.Glb;
    const PreviewModel& model = figure.Model;
    std::vector<GltfAnimation> back;
    std::string problem;
    // The identity edit proves WithJson alone yields a file that decodes, so each later refusal
    // comes from the added uri.
    ASSERT_TRUE(DecodeGltf(WithJson(glb, [](std::string j) { return j; }), model, back, problem))
        << problem;
    // The named file really exists and holds readable bytes, so the refusal cannot come from a
    // missing file.
    const fs::path secret = TempFile("elsewhere.bin");
    WriteFile(secret, Bytes(glb.begin(), glb.end()));
    for (const std::string& uri :
         {secret.string(), std::string("data:application/octet-stream;base64,AAAA")}) {
        const Bytes named = WithJson(glb, [&](std::string j) {
            const std::string from = "\"buffers\":[{";
            // Puts the uri in as the first member of the first buffer object.
            j.replace(j.find(from), from.size(), from + "\"uri\":\"" + uri + "\",");
            return j;
        });
        EXPECT_FALSE(DecodeGltf(named, model, back, problem)) << uri;
        EXPECT_NE(problem.find("cannot be read"), std::string::npos) << problem;
    }
}

// Skeletons that cannot stand for the moveable's are refused with what is wrong.
TEST(GltfJson, SkeletonsThatCannotBeReadAreRefused) {
    const ExportedFigure figure(6);
    const Bytes& glb = figure.Glb;
    const PreviewModel& model = figure.Model;
    // Builds an edit that replaces the first match. If the text is absent, the test fails and the
    // JSON passes through unedited.
    auto replace = [](std::string from, std::string to) {
        return [from, to](std::string j) {
            const size_t at = j.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) j.replace(at, from.size(), to);
            return j;
        };
    };
    // A joint turned at rest takes the skeleton off the export's own layout, so that its inverse
    // bind matrices are read.
    const std::string turned = "{\"rotation\":[1,0,0,0],\"name\":\"Mesh 0\"";
    const struct {
        const char* What;
        std::function<std::string(std::string)> Edit;
        const char* Says;
    } cases[] = {
        {"a loop", replace("{\"name\":\"Mesh 1\"", "{\"children\":[0],\"name\":\"Mesh 1\""),
         "do not form a tree"},
        {"two parents", replace("{\"name\":\"Mesh 2\"", "{\"children\":[1],\"name\":\"Mesh 2\""),
         "do not form a tree"},
        {"a joint past the nodes", replace("\"joints\":[0,", "\"joints\":[999,"), "names no node"},
        {"a rotation of two numbers", replace("{\"name\":\"Mesh 2\"", "{\"rotation\":[1,2],\"name\":\"Mesh 2\""),
         "transform that cannot be read"},
        {"scales whose product overflows",
         [&](std::string j) {
             // Each scale fits in a double, but multiplying the two joints' scales gives 1e600 per
             // axis, which does not.
             j = replace("{\"name\":\"Mesh 0\"", "{\"scale\":[1e300,1e300,1e300],\"name\":\"Mesh 0\"")(j);
             return replace("{\"name\":\"Mesh 1\"", "{\"scale\":[1e300,1e300,1e300],\"name\":\"Mesh 1\"")(j);
         },
         "beyond any number"},
        {"a joint scaled to nothing", replace("{\"name\":\"Mesh 3\"", "{\"scale\":[0,1,1],\"name\":\"Mesh 3\""),
         "scaled to nothing"},
        {"no inverse bind matrices to read",
         [&](std::string j) {
             j = replace("{\"name\":\"Mesh 0\"", turned)(j);
             const size_t at = j.find("\"inverseBindMatrices\":");
             // 22 is the length of "inverseBindMatrices": with its quotes and colon. The 9 goes
             // before the accessor index, so an index of 5 becomes 95.
             j.insert(at + 22, "9");
             return j;
         },
         "inverse bind matrices cannot be read"},
    };
    for (const auto& c : cases) {
        std::vector<GltfAnimation> back;
        std::string problem;
        // Every case edits its own copy of the same exported file, so only one fault is present at
        // a time.
        EXPECT_FALSE(DecodeGltf(WithJson(glb, c.Edit), model, back, problem)) << c.What;
        EXPECT_NE(problem.find(c.Says), std::string::npos) << c.What << ": " << problem;
    }
}

}  // namespace
