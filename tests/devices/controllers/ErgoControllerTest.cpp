#include "devices/controllers/ErgoController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControllerTrace.h"
#include "devices/controllers/TestController.h"
#include "platform/Exception.h"
#include "platform/Notifier.h"

namespace {

constexpr const char* kInvalid = "TErgoController::createController : El controlador especificado es inválido";

struct Box {
    std::string text;
    std::string caption;
    MessageButtons buttons;
};

class RecordingNotifier : public Notifier {
public:
    MessageAnswer showMessage(const std::string& text, MessageType, MessageButtons buttons,
                              const std::string& caption = {}) override
    {
        boxes.push_back({text, caption, buttons});
        return MessageAnswer::Ok;
    }
    std::vector<Box> boxes;
};

class ErgoControllerTest : public ::testing::Test {
protected:
    ErgoControllerTest() { setNotifier(&notifier_); }
    ~ErgoControllerTest() override { setNotifier(nullptr); }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (const Box& box : notifier_.boxes) {
            EXPECT_EQ(box.caption, "Test Controller");
            EXPECT_EQ(box.buttons, MessageButtons::Ok);
            result.push_back(box.text);
        }
        return result;
    }

    TraceSince trace_;  // the serial kinds trace their port errors
    RecordingNotifier notifier_;
};

std::string createError(const char* type)
{
    try {
        TErgoController::destroyController(TErgoController::createController(type, "/dev/no-such-port"));
    } catch (const Exception& e) {
        return e.message();
    }
    return {};
}

TEST_F(ErgoControllerTest, TheTestControllerIsFoundInAnyCapitalsAndShowsItsCheckOnce)
{
    for (const char* name : {"testController", "TESTCONTROLLER", "testcontroller"}) {
        SCOPED_TRACE(name);
        notifier_.boxes.clear();
        TErgoController* controller = TErgoController::createController(name, nullptr);
        ASSERT_NE(dynamic_cast<TTestController*>(controller), nullptr);
        EXPECT_EQ(controller->getType(), TErgoController::kTreadmill);
        EXPECT_EQ(controller->model(), 0);
        EXPECT_EQ(texts(), std::vector<std::string>{"Check"});
        TErgoController::destroyController(controller);
    }
}

TEST_F(ErgoControllerTest, NamesOfNoKindAreRefusedAndNothingIsShown)
{
    for (const char* name : {"test", "", "testController ", "trackmaster", "COM1"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(createError(name), kInvalid);
    }
    EXPECT_EQ(createError(nullptr), kInvalid);
    EXPECT_TRUE(notifier_.boxes.empty());
}

TEST_F(ErgoControllerTest, EveryKindNameIsKnownInOtherCapitals)
{
    for (const char* name :
         {"TRACKMASTERTREADMILL", "parkertreadmillv2", "PARKERTREADMILL", "kipmachinestreadmill",
          "KIPMACHINESERGOMETER", "inbrasporttreadmillclassic", "INBRASPORTTREADMILLATL", "inbraSportTreadmillSUPERATL",
          "INBRASPORTCICLOERGOMETER", "marketetreadmill", "CHALLENGERSTRESSTRAK"}) {
        SCOPED_TRACE(name);
        const std::string error = createError(name);
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error, kInvalid);
    }
    EXPECT_NE(trace_.text().find("Error del puerto /dev/no-such-port : No such file or directory"), std::string::npos);
}

TEST_F(ErgoControllerTest, TheTestControllerShowsEveryOperationAndAcceptsAnyTarget)
{
    std::unique_ptr<TErgoController> controller(new TTestController);
    EXPECT_TRUE(controller->start());
    EXPECT_TRUE(controller->setParam("speed", 3.5));
    EXPECT_TRUE(controller->setParam("anything", -1.25));
    EXPECT_TRUE(controller->apply());
    EXPECT_TRUE(controller->stop());
    EXPECT_TRUE(controller->check());
    EXPECT_EQ(texts(), (std::vector<std::string>{"Check", "Start", "SetParam speed = 3.500000",
                                                 "SetParam anything = -1.250000", "Stop", "Check"}));
}

TEST_F(ErgoControllerTest, ATargetTextIsCutAt127Characters)
{
    TTestController controller;
    const std::string longName(200, 'x');
    EXPECT_TRUE(controller.setParam(longName.c_str(), 1e300));
    EXPECT_EQ(notifier_.boxes.back().text, ("SetParam " + longName).substr(0, 127));
}

TEST_F(ErgoControllerTest, DestroyingNothingDoesNothing)
{
    TErgoController::destroyController(nullptr);
}

TEST(ErgoControllerListsTest, TheChoicesEndWithAnEmptyEntry)
{
    const auto& types = TErgoController::controllerTypeList();
    ASSERT_EQ(types.size(), 12u);
    EXPECT_EQ(types.front(), "trackmasterTreadmill/Cinta TrackMaster Treadmill");
    EXPECT_EQ(types[10], "testController/Controlador de prueba");
    EXPECT_EQ(types.back(), "");
    for (const std::string& entry : types)
        EXPECT_EQ(entry.find("inbraSportCicloErgometer"), std::string::npos);
    EXPECT_EQ(TErgoController::controllerPortList(),
              (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", ""}));
}

}  // namespace
