#pragma once

#include "data/util/errors.h"

#include <QString>
#include <gtest/gtest.h>

namespace zembra::testing {

// Expects call to raise Error (any of the program's errors by default) with
// exactly the given fixed message.
template<typename Error = ZembraError, typename Call>
void expectError(Call &&call, const QString &message)
{
    try {
        call();
        ADD_FAILURE() << "no error, expected: " << message.toStdString();
    } catch (const Error &error) {
        EXPECT_EQ(error.message(), message);
    }
}

} // namespace zembra::testing
