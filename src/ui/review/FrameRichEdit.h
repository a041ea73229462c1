#pragma once
// A rich-text editor with its formatting toolbar: the conclusion editor, the
// phrase preview and the phrase dialog's editor. It formats the selection
// only; its owner loads and stores the text. "Guardar" raises save; an owner
// that stores the text connects it and calls ActionSaveExecute once stored,
// and a frame whose save nobody connected runs ActionSaveExecute itself.

#include <QColor>
#include <QFrame>
#include <functional>
#include <string>

class QAction;
class QColorDialog;
class QComboBox;
class QLabel;
class QSpinBox;
class QTextCharFormat;
class QTextEdit;
class QToolBar;
class QToolButton;

class TFrameRichEdit : public QFrame {
    Q_OBJECT

public:
    explicit TFrameRichEdit(QWidget* owner);

    // The owners' ways into the frame.
    QLabel* titlePanel() const { return pnTitle; }
    // Both rows of buttons: an owner hides or shows them together.
    void setToolBarVisible(bool visible);
    QTextEdit* textControl() const { return richEditText; }
    QAction* saveAction() const { return ActionSave; }
    bool boldDown() const;
    bool italicDown() const;
    bool underlineDown() const;
    // The pressed alignment button's tag: 0 left, 1 right, 2 centred.
    int alignmentTag() const;

    // The colour the user last confirmed in the colour dialog, black until then: the owner keeps it as its
    // preference. Text typed into an empty text loaded takes it, so that the colour shown is the colour saved.
    QColor fontColour() const { return chosenColour; }
    void setFontColour(const QColor& colour) { chosenColour = colour; }
    // The paragraph alignment an empty text loaded starts in.
    void setNewTextAlignment(Qt::Alignment alignment) { newTextAlignment = alignment; }

    // The text as rich text (RTF), or plain text that is not. A load is not an edit: nothing to undo, not modified.
    void loadText(const std::string& text);
    std::string richText() const;
    bool isModified() const;

    // Logs the change and marks the text not modified.
    void ActionSaveExecute();

signals:
    void save(TFrameRichEdit* sender);

private:
    QAction* addAction(const char* name, const QString& text, const QString& hint, bool checkable);
    void buildToolBar();
    void formatNewText();
    void ActionBoldExecute();
    void ActionItalicExecute();
    void ActionUnderlineExecute();
    void ActionLeftAlignExecute(QAction* sender);
    void ActionBulletsExecute();
    void ActionColorExecute();
    void cbFontNameChange();
    void edFontSizeChange();
    void richEditTextSelectionChange();
    void updateActions();
    // Whether every character of the selection (the caret's format without one) passes the test.
    bool selectionAll(const std::function<bool(const QTextCharFormat&)>& test) const;
    void command(const char* operation, const std::function<void()>& body);

    QLabel* pnTitle;
    QToolBar* tbPhrase;
    // The formatting row under the title, so that every button fits the pane's designed width.
    QToolBar* tbFormat;
    QComboBox* cbFontName;
    QSpinBox* edFontSize;
    QTextEdit* richEditText;
    QColorDialog* cdFuentes;
    QAction* ActionSave = nullptr;
    QAction* ActionCopy = nullptr;
    QAction* ActionCut = nullptr;
    QAction* ActionPaste = nullptr;
    QAction* ActionUndo = nullptr;
    QAction* ActionBold = nullptr;
    QAction* ActionItalic = nullptr;
    QAction* ActionUnderline = nullptr;
    QAction* ActionLeftAlign = nullptr;
    QAction* ActionCenterAlign = nullptr;
    QAction* ActionRightAlign = nullptr;
    QAction* ActionBullets = nullptr;
    QAction* ActionColor = nullptr;
    bool updatingFromSelection = false;
    QColor chosenColour = Qt::black;
    Qt::Alignment newTextAlignment = Qt::AlignLeft;
};
