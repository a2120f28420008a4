// The QApplication of the number-format tests, made under the comma-decimal locale
// de_DE.UTF-8 when the system has it (scripts/setup generates it): Qt applies the user's locale
// to the C library when the application object is made.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "numberformat_environment.h"

namespace norv::test {

bool g_commaLocale = false;

namespace {

class CommaLocaleEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (std::setlocale(LC_ALL, kCommaLocale)) {
            g_commaLocale = true;
            setenv("LC_ALL", kCommaLocale, 1);
            setenv("LANG", kCommaLocale, 1);
        }
        std::setlocale(LC_ALL, "C");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[20] = "numberformat_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new CommaLocaleEnvironment);

} // namespace

} // namespace norv::test
