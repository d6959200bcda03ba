#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

class QSocketNotifier;

// A GSM modem with a SIM on a pseudo-terminal, for tests and demos. Open it, then open
// portName() as a serial port (baud rate and framing are accepted and ignored; there are no
// modem-control lines).
//
// It answers the AT commands a dispatcher sends, framed as a modem in verbose mode does
// (CR LF before and after each line, the echo with CR): "AT", "ATE"/"ATE0"/"ATE1", "AT&F",
// "AT&W", "ATZ", "ATH", "AT+CPIN?", "AT+CPIN=", "AT+CLIP=", "AT+CMGF=", "AT+CPMS=",
// "AT^SSMSS=", "AT+CREG?", "AT+CREG=", "AT+CGREG?", "AT+CEREG?", "AT+CHUP", "AT+CMGL" (text and
// PDU mode), "AT+CMGD=", "AT+CMGS="; anything else gives
// "ERROR". "AT+CMGS=<number>" (text mode) prompts with "> " and takes the message's text up to
// Ctrl+Z, which sends it ("+CMGS: <reference>", "OK"), or Esc, which drops it; sent messages
// are recorded.
// Faults are switched on by the setters below; every received command line is logged.
class GsmModemSimulator : public QObject
{
    Q_OBJECT

public:
    // Registration states as "+CREG" reports them.
    enum class Registration
    {
        NotRegistered = 0,
        Home = 1,
        Searching = 2,
        Denied = 3,
        Unknown = 4,
        Roaming = 5,
        SmsOnlyHome = 6,
        SmsOnlyRoaming = 7,
        EmergencyOnly = 8,
    };
    // How much a registration answer holds after "<n>,<stat>": nothing, the location (area and
    // cell) or the location and the access technology.
    enum class RegistrationForm
    {
        Plain,
        Location,
        LocationAndTechnology,
    };

    // How a message's text travels (TS 23.038): the 7-bit default alphabet (with its extension
    // table), 8-bit data (UTF-8 here) or UCS2. In text mode a modem prints 8-bit and UCS2 texts
    // as hexadecimal digits; in PDU mode every message is its PDU.
    enum class Coding
    {
        Default,
        EightBit,
        Ucs2,
    };

    struct StoredSms
    {
        int index = 0;
        QString status; // "REC UNREAD", "REC READ", "STO UNSENT", "STO SENT"
        QString sender;
        QString timeStamp; // as listed, e.g. "26/03/01,08:30:00+04"; empty lists none
        QString text;      // may hold line breaks; sent as it is
        Coding coding = Coding::Default;
        // Part partNumber of partCount of a concatenated SMS (partCount 0: a whole message).
        int partReference = 0;
        int partCount = 0;
        int partNumber = 0;
        bool longReference = false; // a 16-bit reference
        // A PDU listed as it is (hexadecimal digits) with the TPDU length its header declares,
        // instead of one made from the fields above: a message no decoder can read.
        QByteArray pdu;
        int pduLength = 0;
    };

    struct SentSms
    {
        QString number;
        QString text; // without the Ctrl+Z; a line break inside as CR

        bool operator==(const SentSms&) const = default;
    };

    static constexpr int SmsCapacity = 50;

    explicit GsmModemSimulator(QObject* parent = nullptr);
    ~GsmModemSimulator() override;

    bool open();
    void close();
    bool isOpen() const { return m_master >= 0; }
    QString portName() const { return m_portName; }
    QString errorString() const { return m_errorString; }

    // SIM and network.
    void setEcho(bool on) { m_echo = on; }
    bool echo() const { return m_echo; }
    void setPin(const QString& pin); // empty: the SIM needs no PIN
    bool isSimLocked() const { return !m_pin.isEmpty() && !m_pinEntered; }
    void setRegistration(Registration registration);
    Registration registration() const; // what the modem reports: none while the SIM is locked
    void setRegistrationReportMode(int mode); // 0 quiet, 1 and 2 unsolicited "+CREG"
    // Any <stat> 0 to 10 may be set, also those without a name above.
    void setRegistrationState(int stat) { setRegistration(Registration(stat)); }
    void setRegistrationForm(RegistrationForm form) { m_registrationForm = form; }
    // The <stat> that "AT+CGREG?" (name "+CGREG") or "AT+CEREG?" ("+CEREG") answers; none: the
    // modem refuses the query with "ERROR" (the default).
    void setOtherRegistration(const QString& name, std::optional<int> stat);
    int registrationReportMode() const { return m_registrationReportMode; }

    // Stored SMS: returns the index given, -1 when the SIM is full. A text that does not fit in
    // one message (160 characters of the 7-bit alphabet, 140 octets of 8-bit data, 70 UCS2
    // characters) is stored as a phone sends it, as a concatenated SMS with a reference of its
    // own (storeConcatenated); the index is then its first part's.
    int storeSms(const QString& sender, const QString& timeStamp, const QString& text,
                 const QString& status = QStringLiteral("REC UNREAD"));
    // The coding of the messages stored from now on (storeSms and storeConcatenated); none (the
    // default) chooses as a phone does: the 7-bit alphabet when it holds every character of the
    // text, else UCS2.
    void setSmsCoding(std::optional<Coding> coding) { m_smsCoding = coding; }
    // The text cut into partCount parts of a concatenated SMS with that reference, each stored
    // on its own (listed in PDU mode with their user data header); returns their indexes, none
    // when the SIM has no room for all. Each part's user data, its header included, stays
    // within 140 octets: a text too long for partCount parts gets as many more as it needs.
    QList<int> storeConcatenated(const QString& sender, const QString& timeStamp,
                                 const QString& text, int partCount, int reference,
                                 bool longReference = false);
    // A PDU stored as it is: hexadecimal digits and the TPDU length to declare in the listing.
    // Returns its index, -1 when the SIM is full.
    int storePdu(const QByteArray& pdu, int tpduLength,
                 const QString& status = QStringLiteral("REC UNREAD"));
    // The text cut into the parts of one coding that each fit, with a user data header of
    // headerOctets, in one message: at least partCount parts, as evenly as that allows.
    static QStringList splitText(const QString& text, Coding coding, int headerOctets,
                                 int partCount);
    // Whether the text fits in the user data of one message beside a header of headerOctets.
    static bool fitsUserData(const QString& text, Coding coding, int headerOctets);
    // The PDU line of a stored message as "AT+CMGL" lists it in PDU mode, and its TPDU length.
    static QByteArray pduOf(const StoredSms& sms, int* tpduLength);
    QList<StoredSms> storedSms() const { return m_sms; }
    void removeSms(int index); // as if it had never come

    // Events: RING and, when "AT+CLIP=1" was given, "+CLIP: "number",type,,,,0" (type 145 for
    // "+…", 128 for an empty (withheld) number, 129 otherwise). The call rings until "ATH"; one
    // ringing episode repeats RING (and CLIP) times times in all, intervalMs apart, unless "ATH"
    // ends it first.
    void ring(const QString& number, int times = 1, int intervalMs = 0);
    bool isRinging() const { return m_ringing; }
    void sendUnsolicited(const QString& line); // framed with CR LF like a modem's own line
    void sendRaw(const QByteArray& bytes);
    void sendGarbage(int count); // reproducible bytes of every value

    // A strict modem takes the storage names of "AT+CPMS=" only as strings ("SM" in quotes) and
    // refuses a bare name; until a storage is chosen it reads its own memory ("ME"), where no
    // message lies, so a refused choice lists nothing. A lenient one (the default) takes both
    // forms and starts on the SIM ("SM"). Either way "AT&F" goes back to that start.
    void setStrictStorage(bool strict);
    QString storage() const { return m_storage; }

    // Faults.
    void setSilent(bool silent) { m_silent = silent; } // logs commands, answers nothing
    // The modem hangs: it answers nothing until its port is closed (by the last client that has
    // it open), which restarts it with its factory settings, as a USB modem restarts.
    void hangUntilReopened();
    bool isHanging() const { return m_hanging; }
    int restarts() const { return m_restarts; }
    // "ATH" answers "OK" but leaves a ringing call ringing; "AT+CHUP" still rejects it.
    void setHangUpIgnored(bool ignored) { m_hangUpIgnored = ignored; }
    void setChunking(int pieceSize, int delayMs); // write in pieces, delayMs apart; 0: whole
    void setSplitLineEnds(bool split) { m_splitLineEnds = split; } // cut every CR LF in two
    // In every listing, this line goes between the afterMessage-th message and the next
    // (0: before the first); afterMessage < 0 switches it off.
    void setListingInterruption(int afterMessage, const QString& line);
    // In every listing, this line goes between the header of the message-th message (from 1)
    // and its text; message < 1 switches it off.
    void setListingTextInterruption(int message, const QString& line);

    // A command line starting with commandPrefix (ignoring case) is answered with this line
    // (for example "ERROR", "+CMS ERROR: 321", "+CME ERROR: 10") and has no effect; times < 0:
    // for ever. The first rule that matches counts.
    void refuse(const QString& commandPrefix, const QString& answer, int times = -1);
    // An unsolicited line sent with the answer of a command line starting with commandPrefix:
    // after its echo (Before), before the answer's final result line (Inside) or right after
    // the answer (After), in the same write; for the next times such commands.
    enum class Placement
    {
        Before,
        Inside,
        After,
    };
    void addUnsolicitedAt(Placement placement, const QString& commandPrefix, const QString& line,
                          int times = 1);
    void clearCommandRules(); // refusals and unsolicited lines at commands

    // The output to come is cut once: one write ends right after offset more bytes (or right
    // after the next occurrence of text), and the rest follows delayMs later.
    void cutOutputAt(qint64 offset, int delayMs);
    void cutOutputAfter(const QByteArray& text, int delayMs);

    QList<SentSms> sentSms() const { return m_sentSms; }
    bool isTakingSmsText() const { return m_textEntry; } // between "> " and Ctrl+Z or Esc

    QStringList receivedCommands() const { return m_receivedCommands; }
    void clearReceivedCommands() { m_receivedCommands.clear(); }
    bool hasPendingOutput() const { return !m_pieces.isEmpty(); }
    qint64 writtenBytes() const { return m_writtenBytes; } // since open()

    // How output is cut for writing: after the CR of every CR LF when splitLineEnds, then into
    // pieces of pieceSize bytes (0: no size limit).
    static QList<QByteArray> splitIntoPieces(const QByteArray& bytes, int pieceSize,
                                             bool splitLineEnds);

signals:
    void commandReceived(const QString& command);
    void outputWritten(); // everything queued so far has been written
    void smsSent(const QString& number, const QString& text);

private:
    void readMaster();
    bool holdTerminal();
    void restartAfterClose();
    void handleCommandLine(const QString& line);
    QByteArray execute(const QString& body);
    QByteArray executeExtended(const QString& name, const QString& argument, bool query);
    QByteArray enterPin(const QString& argument);
    QByteArray setRegistrationReports(const QString& argument);
    QByteArray selectStorage(const QString& argument);
    QByteArray listSms(const QString& argument);
    QByteArray listSmsAsPdu(const QString& argument);
    QByteArray
    listing(const std::function<bool(const StoredSms&)>& listed,
            const std::function<std::pair<QByteArray, QByteArray>(const StoredSms&)>& entry);
    QByteArray deleteSms(const QString& argument);
    QByteArray startSmsText(const QString& argument);
    void takeSmsText();
    QString registrationParameters() const;
    QByteArray otherRegistrationReport(const QString& name) const;
    QString locationFields(const QString& name) const;
    QByteArray registrationReport() const;
    void factoryDefaults();
    Coding codingOf(const QString& text) const;
    int storeOne(StoredSms sms);
    void emitRegistrationChange(Registration before);
    QByteArray withCommandRules(const QString& commandLine, const QByteArray& echo);
    void ringOnce();
    void queueOutput(const QByteArray& bytes);
    void queuePieces(const QByteArray& bytes, int pauseAfterLast);
    qsizetype takeCutPosition(const QByteArray& bytes);
    void writePieces();

    struct CommandRule
    {
        QString prefix;
        QString line;
        std::optional<Placement> placement; // none: a refusal
        int remaining = -1;
    };
    struct Piece
    {
        QByteArray bytes;
        int pauseAfter = 0; // milliseconds before the next piece
    };

    int m_master = -1;
    int m_slaveKeeper = -1; // keeps the terminal alive between clients
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QString m_portName;
    QString m_errorString;
    QByteArray m_input;

    bool m_echo = true;
    QString m_pin;
    bool m_pinEntered = false;
    Registration m_registration = Registration::Home;
    int m_registrationReportMode = 0;
    RegistrationForm m_registrationForm = RegistrationForm::Plain;
    std::optional<int> m_packetRegistration;
    std::optional<int> m_lteRegistration;
    bool m_clip = false;
    bool m_textMode = false;
    bool m_ringing = false;
    QString m_ringNumber;
    int m_ringsLeft = 0;
    QTimer m_ringTimer;
    QList<StoredSms> m_sms;
    bool m_strictStorage = false;
    QString m_storage = QStringLiteral("SM");
    int m_nextReference = 0; // of a long text stored in parts
    std::optional<Coding> m_smsCoding;
    quint32 m_garbageSeed = 1;

    bool m_silent = false;
    bool m_hangUpIgnored = false;
    bool m_hanging = false;
    int m_restarts = 0;
    int m_pieceSize = 0;
    int m_pieceDelayMs = 0;
    bool m_splitLineEnds = false;
    int m_interruptAfter = -1;
    QString m_interruptLine;
    int m_textInterruptMessage = 0;
    QString m_textInterruptLine;
    QList<CommandRule> m_commandRules;
    qint64 m_cutOffset = -1;
    QByteArray m_cutText;
    int m_cutDelayMs = 0;
    QList<Piece> m_pieces;
    qint64 m_writtenBytes = 0;
    QTimer m_pieceTimer;

    bool m_textEntry = false;
    bool m_lineFeedEndsCommand = false;
    QString m_smsNumber;
    QByteArray m_smsText;
    int m_messageReference = 0;
    QList<SentSms> m_sentSms;

    QStringList m_receivedCommands;
};
