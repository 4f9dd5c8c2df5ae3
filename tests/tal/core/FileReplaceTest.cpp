// Whole-file replacement: the old file survives every failure, nothing is left beside it.
#include "tal/core/FileReplace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace tal;

namespace {

// Each test gets a fresh directory from mkdtemp, removed with rm -rf in TearDown, so entries()
// sees only what the test itself made.
class FileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/filereplace-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    static std::string read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Counts the names in the directory other than "." and "..". Tests use this count to check
    // that no temporary file is left beside the target.
    int entries() const {
        int n = 0;
        DIR *d = ::opendir(dir_.c_str());
        while (dirent *e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
        ::closedir(d);
        return n;
    }
    std::string dir_;
};

// The chmod between the two writes checks that the second replacement carries the old file's 0640
// mode over to the new content.
TEST_F(FileReplaceTest, WritesNewFileAndReplacesOldOneKeepingItsPermissions) {
    const std::string path = dir_ + "/a.pdata";
    EXPECT_EQ(fileState(path), FileState::Missing);
    std::string error;
    ASSERT_TRUE(replaceFile(path, "first\n", &error)) << error;
    EXPECT_EQ(read(path), "first\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(replaceFile(path, "second, longer\n", &error)) << error;
    EXPECT_EQ(read(path), "second, longer\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), 1) << "no temporary file is left behind";
}

// A directory at the target path reports Unreadable and is refused with an error containing
// "cannot be read". A missing parent folder and an empty path also fail. The final count of 1 is
// the blocking directory alone, so no failed attempt left a file behind.
TEST_F(FileReplaceTest, RefusesWhatCannotBeReadAndFailsCleanly) {
    const std::string folderInTheWay = dir_ + "/b.basin";
    ASSERT_EQ(::mkdir(folderInTheWay.c_str(), 0755), 0);
    EXPECT_EQ(fileState(folderInTheWay), FileState::Unreadable);
    std::string error;
    EXPECT_FALSE(replaceFile(folderInTheWay, "x", &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;

    EXPECT_FALSE(replaceFile(dir_ + "/no-such-folder/c.met", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(replaceFile("", "x", &error));
    EXPECT_EQ(entries(), 1);
}

} // namespace
