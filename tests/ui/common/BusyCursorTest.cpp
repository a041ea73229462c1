// The busy cursor comes back to normal on every way out, exceptions included.

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <stdexcept>

#include "ui/common/BusyCursor.h"

namespace busy_cursor_test {

TEST(BusyCursorTest, TheCursorIsBusyInsideTheScopeAndNormalAfterIt)
{
    {
        BusyCursor busy;
        // Stops the test when there is no override cursor, because the next line dereferences the
        // pointer.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            BusyCursor nested;
        }
        // Qt keeps override cursors on a stack, so the inner guard may take off its own entry
        // only.
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr) << "an inner guard left the outer one busy";
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    try {
        BusyCursor busy;
        // Leaves the scope early, so only the guard's destructor can restore the cursor.
        throw std::runtime_error("fallo");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "an exception left the cursor busy";
}

}  // namespace busy_cursor_test
