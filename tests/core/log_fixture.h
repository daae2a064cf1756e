// Test fixture that runs each test in a fresh temporary directory, so the log
// files the engine appends to ("error.log" ...) can be read back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class LogDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldDir_ = std::filesystem::current_path();
        char tmpl[] = "/tmp/vorlo_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::filesystem::current_path(dir_);
    }

    void TearDown() override
    {
        std::filesystem::current_path(oldDir_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Writes bytes to a path relative to the test's directory, making its directories.
    static void Put(const std::string &path, const std::string &bytes)
    {
        std::filesystem::path p(path);
        if (p.has_parent_path())
            std::filesystem::create_directories(p.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Everything logged on the error channel during this test.
    static std::string ErrorLog()
    {
        return LogFile("error.log");
    }

    // Everything logged in one channel file ("boot.log", "warning.log" ...).
    static std::string LogFile(const char *fileName)
    {
        std::ifstream in(fileName, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path oldDir_;
    std::filesystem::path dir_;
};
