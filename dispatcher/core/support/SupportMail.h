#pragma once

#include <QString>
#include <QUrl>

class TDmMain;

// The support e-mail of the settings page: address, subject and body, each a setting of this
// computer named after its field, and the mailto address that opens the user's mail program.
class SupportMail
{
public:
    static constexpr auto AddressSetting = "EdtEmailTo";
    static constexpr auto SubjectSetting = "EdtEmailSubject";
    static constexpr auto BodySetting = "MemEmailBody";
    static constexpr auto DefaultAddress = "podpora@tervolt.cz";

    struct Texts
    {
        QString address;
        QString subject;
        QString body;
    };

    // The supplier's support address, used while this computer has never stored one: the
    // setting Support/EmailTo of the program's own settings file, DefaultAddress without it.
    static QString defaultAddress();

    // The three settings; an address never stored is the default one (an address stored empty
    // stays empty). Throws std::runtime_error when the database refuses the read.
    static Texts load(TDmMain& dataModule);

    // "mailto:" + address + "?subject=" + subject + "&body=" + body, each part percent-encoded
    // (so no text can add a recipient or a header), every line break of the body as %0D%0A.
    static QUrl mailUrl(const Texts& texts);
};
