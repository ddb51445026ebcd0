// Text at the window boundary: the program's texts are GBK bytes, Qt's are
// Unicode.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace qv {

inline QString ToQt(std::string_view gbk) {
  for (unsigned char ch : gbk) {
    if (ch >= 0x80) return QString::fromStdString(GbkToUtf8(gbk));
  }
  return QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()));
}

inline std::string FromQt(const QString& s) {
  for (QChar ch : s) {
    if (ch.unicode() >= 0x80) return Utf8ToGbk(s.toStdString());
  }
  return s.toStdString();
}

}  // namespace qv
