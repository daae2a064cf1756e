// Fixture for the file-system modules: a fresh temporary start directory per
// test with the pools the modules use, the archive, file and directory-list
// modules started in start-up order, and helpers to lay out game files.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "../core/log_fixture.h"
#include "core/scratch.h"
#include "core/str.h"
#include "fs/xdir.h"
#include "fs/xfile.h"
#include "fs/xzip.h"

class FsTest : public LogDirTest {
protected:
    void SetUp() override
    {
        LogDirTest::SetUp();
        ScratchInit();
        Str256Init();
        XZipInit();
        XFileInit();
        XDirInit();
    }

    void TearDown() override
    {
        XDirUnInit();
        XFileUnInit();
        XZipUnInit();
        Str256UnInit();
        ScratchUnInit();
        LogDirTest::TearDown();
    }

    static std::string Get(const std::string &path)
    {
        return LogFile(path.c_str());
    }

    // Everything left to read in an open record.
    static std::string ReadRest(XFile *file)
    {
        std::string text;
        char buffer[256];
        for (int n; (n = XFileRead(file, buffer, sizeof(buffer), nullptr)) > 0;)
            text.append(buffer, (size_t)n);
        return text;
    }

    // Opens name with flags and returns its whole content, or "<status text>".
    static std::string OpenRead(const char *name, int flags = XFILE_FLAG_READ)
    {
        XFile *file = nullptr;
        int status = XFileOpen(&file, name, flags);
        if (status != XFILE_STATUS_OK)
            return std::string("<") + XFileStatusText(status) + ">";
        std::string text = ReadRest(file);
        XFileClose(&file);
        return text;
    }
};
