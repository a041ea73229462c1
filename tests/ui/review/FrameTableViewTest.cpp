// The tables pane keeps the readings' comments in order and starts outside a live session.

#include "ui/review/FrameTableView.h"

#include <gtest/gtest.h>

#include "study/ErgoStudy.h"

TEST(FrameTableViewTest, CommentsAreKeptInTheOrderTheyCame)
{
    TErgoStudy study;
    TErgoProtocol protocol;
    TFrameTableView pane(nullptr, protocol, &study);
    EXPECT_FALSE(pane.isLiveSession());
    EXPECT_NE(pane.findChild<QWidget*>("pnEdit"), nullptr);
    pane.addComment("sin molestias");
    pane.addComment("");
    pane.addComment("disnea leve");
    EXPECT_EQ(pane.comments(), QStringList({"sin molestias", "", "disnea leve"}));
    pane.setLiveSession(true);
    EXPECT_TRUE(pane.isLiveSession());
}
