#pragma once

// A throwaway home for one bench process, set before anything resolves a path.
#include <QByteArray>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

inline QTemporaryDir &benchHome()
{
    static QTemporaryDir home;
    return home;
}

inline void enterBenchHome()
{
    const QByteArray root = benchHome().path().toLocal8Bit();
    qputenv("HOME", root);
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_RUNTIME_DIR", root);
    qputenv("TZ", "UTC");
}

// Resident memory of this process in KB (VmRSS of /proc/self/status).
inline long residentKilobytes()
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            break;
    }
    std::fclose(status);
    return kb;
}
