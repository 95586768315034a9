#pragma once
// The texts a printer's driver gives: the queue's name, description, place and model, and the
// groups, options and choices of its PPD. They are the driver's own and shown as it gives them,
// so a test of Qt's Japanese reads them from the print system and leaves them out.
#include <cups/cups.h>
#include <cups/ppd.h>

#include <QFile>
#include <QStringList>
#include <algorithm>

namespace solvane::test {

inline QStringList DriverTexts() {
    QStringList texts;
    auto add = [&texts](const char* t) {
        if (t && *t && !texts.contains(QString::fromUtf8(t))) texts << QString::fromUtf8(t);
    };
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
        const cups_dest_t& d = dests[i];
        add(d.name);
        for (const char* o : {"printer-info", "printer-location", "printer-make-and-model"})
            add(cupsGetOption(o, d.num_options, d.options));
            // The PPD interface is the one that names a driver's options; CUPS marks it old.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        const char* path = cupsGetPPD2(CUPS_HTTP_DEFAULT, d.name);
        if (!path) continue;
        if (ppd_file_t* ppd = ppdOpenFile(path)) {
            add(ppd->nickname);
            add(ppd->modelname);
            for (int g = 0; g < ppd->num_groups; ++g) {
                const ppd_group_t& group = ppd->groups[g];
                add(group.text);
                for (int o = 0; o < group.num_options; ++o) {
                    add(group.options[o].text);
                    for (int c = 0; c < group.options[o].num_choices; ++c)
                        add(group.options[o].choices[c].text);
                }
            }
            ppdClose(ppd);
        }
#pragma GCC diagnostic pop
        QFile::remove(QFile::decodeName(path));
    }
    cupsFreeDests(n, dests);
    // Longest first, so a name inside another is taken out after it.
    std::sort(texts.begin(), texts.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return texts;
}

}  // namespace solvane::test
