/*
 * Converts between Unicode text and code page 1250 through iconv, one character at a time, so that
 * a character the other side lacks becomes '?' while the rest are still converted. Converter owns
 * an iconv handle and closes it only when the open succeeded.
 */
#include "CodePage.h"

#include <QList>

#include <iconv.h>

#include <optional>

namespace CodePage {
namespace {

// One character's bytes from one encoding to the other; none when the other side lacks it.
std::optional<QByteArray> convert(iconv_t converter, const QByteArray& input)
{
    char buffer[16];
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = size_t(input.size());
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    // Resetting the conversion state first keeps one character's conversion from affecting the
    // next.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // Input left over, such as an incomplete sequence or more than the 16-byte buffer takes,
    // counts as failure too.
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == size_t(-1) || inLeft != 0)
        return std::nullopt;
    return QByteArray(buffer, qsizetype(sizeof buffer - outLeft));
}

class Converter
{
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return handle_ != iconv_t(-1); }
    iconv_t handle() const { return handle_; }

private:
    iconv_t handle_;
};

} // namespace

QByteArray toCp1250(const QString& text)
{
    Converter converter("CP1250", "UTF-8");
    QByteArray result;
    // Each code point is turned into UTF-8 on its own and converted alone; when the converter
    // could not be opened, every character becomes '?'.
    for (const uint character : text.toUcs4()) {
        const std::optional<QByteArray> bytes =
            converter.valid()
                ? convert(
                      converter.handle(),
                      QString::fromUcs4(reinterpret_cast<const char32_t*>(&character), 1).toUtf8())
                : std::nullopt;
        result += bytes ? *bytes : QByteArray("?");
    }
    return result;
}

QString fromCp1250(const QByteArray& bytes)
{
    Converter converter("UTF-8", "CP1250");
    QByteArray utf8;
    // Each byte is converted alone, so a byte without a character in the code page becomes '?' and
    // the bytes after it are unaffected.
    for (const char byte : bytes) {
        const std::optional<QByteArray> converted =
            converter.valid() ? convert(converter.handle(), QByteArray(1, byte)) : std::nullopt;
        utf8 += converted ? *converted : QByteArray("?");
    }
    return QString::fromUtf8(utf8);
}

} // namespace CodePage
