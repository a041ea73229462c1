#pragma once
// The beat classes of one recording: morphology classes addressed by their
// codes (above 0), plus the two fixed classes every classification has, the
// unclassified class (code 0) and the discarded class (code -1), which are
// never found by getClass, visited by a walk, counted, merged or deleted.
// Abstract: TRawFileBeatClassification keeps a study's classes in its file.
//
// Basic types: 0 normal, 1 ventricular, 2 F, 3 supraventricular, 4 other;
// -1 marks an unlabelled class. Their display labels form one process-wide
// table, filled once at start-up on the main thread before any
// classification is built (the translations of the "TypeLabels" message ids,
// see TypeLabels.h); the five texts are non-empty and differ ignoring case.
// A class label is a display label, alone or followed by "/" and a subtype
// (everything after the first "/"). Labels compare ignoring the case of A to Z.
//
// Every failure is an Exception carrying the text given at the operation;
// a failing call changes nothing. One walk position per classification:
// firstClass restarts it, countClasses and countBeats walk with it too, so
// walks must not nest. One thread at a time, any thread: the basic-type
// label table is set only at start-up and by the language switch.

#include <array>
#include <deque>
#include <string>

class TBeatClass;
class TBeatList;
class TSignal;

class TBeatClassification {
public:
    static constexpr int basicTypeCount = 5;

    // Throws "TBeatClassification::setBasicTypeLabel : la etiqueta
    // especificada es vacía" (null or empty), "... : el código de tipo no es
    // válido" (type outside 0..4) and "... : la etiqueta especificada ya fue
    // utilizada" when any of the five texts, the type's own included, equals
    // the label ignoring case.
    static void setBasicTypeLabel(int type, const char* label);
    // Null for a type outside 0..4; throws "TBeatClassification::getBasicTypeLabel :
    // la etiqueta de tipo especificada no fue asignada" while the text is empty.
    static const char* getBasicTypeLabel(int type);
    // The type whose display label equals the label's text before its first
    // "/" ignoring case (types tried 0 to 4); -1 when none does or for null.
    static int getTypeCode(const char* label);
    // The whole table as it stands, unset texts empty, and such a table put back as it was, unchecked:
    // a test program runs many tests in one process, and each must leave the table as it found it.
    using BasicTypeLabels = std::array<std::string, basicTypeCount>;
    static BasicTypeLabels basicTypeLabels() { return basicTypeLabels_; }
    static void restoreBasicTypeLabels(const BasicTypeLabels& labels) { basicTypeLabels_ = labels; }

    // Starts the label list with the five display labels; throws the
    // getBasicTypeLabel text while one of them is empty. Neither the signal
    // nor the beat list is owned.
    TBeatClassification(TSignal* signal, TBeatList* beatList);
    virtual ~TBeatClassification();
    TBeatClassification(const TBeatClassification&) = delete;
    TBeatClassification& operator=(const TBeatClassification&) = delete;

    TSignal* getSignal() const { return signal_; }
    TBeatList* getBeatList() const { return beatList_; }

    // Number of classes, the fixed two left out.
    virtual int getClassCount() = 0;
    // The class with that code, or null; never a fixed class.
    virtual TBeatClass* getClass(int code) = 0;
    // A new empty class with a code not in use (callers look it up first).
    virtual TBeatClass* createClass(int code) = 0;
    // A new empty class coded one above the highest code created so far (1 in a new one).
    virtual TBeatClass* createClass() = 0;
    // When both codes name classes and differ: the target takes every beat and
    // sum of the source, which is then removed and deleted; otherwise nothing.
    virtual void mergeClasses(int targetCode, int sourceCode) = 0;
    // Removes and deletes the class; its beats are not touched.
    virtual void deleteClass(int code) = 0;
    // The walk in ascending code order: firstClass gives the lowest, nextClass
    // the next one after the one last given; null after the last.
    virtual TBeatClass* firstClass() = 0;
    virtual TBeatClass* nextClass() = 0;
    virtual TBeatClass* getUnclassifiedClass() = 0;
    virtual TBeatClass* getDiscardedClass() = 0;
    // Writes every class to the classification's store.
    virtual void save() = 0;

    // Adds "<display label>/<subtype>" to the label list unless an equal text
    // is there. Throws "TBeatClassification::addSubtypeLabel : la etiqueta no
    // puede ser vacía" (null or empty subtype), "... : código de tipo
    // inválido" (type outside 0..4), and the labelText::subtypeOnDisk texts
    // for a subtype the class file cannot keep.
    void addSubtypeLabel(int type, const char* subtype);
    // Gives the class the label, which must be in the label list; nothing at
    // all when no class has the code (the fixed classes included). Throws
    // "TBeatClassification::labelClass : la etiqueta no puede ser vacía",
    // "... : etiqueta inválida (tipo inválido)" when the text before "/" is no
    // display label, "... : etiqueta inválida (subtipo inexistente)" when the
    // whole label is not in the list.
    void labelClass(int code, const char* label);
    // labelClass's check of the label alone: throws its texts for a label it
    // refuses, nothing for one it takes. Changes nothing.
    void checkLabel(const char* label) const;
    // The index-th label of the list (the five display labels, then the
    // subtype labels in the order added); null outside the list. The text
    // stays valid while the classification lives.
    const char* getLabel(int index) const;
    // Classes whose whole label equals the text ignoring case, and the total
    // of their members; an empty (or null) text counts every class.
    int countClasses(const char* label);
    int countBeats(const char* label);

private:
    // The display labels of the process, indexed by basic type.
    static std::array<std::string, basicTypeCount> basicTypeLabels_;

    bool hasLabel(const std::string& label) const;

    TSignal* signal_;
    TBeatList* beatList_;
    std::deque<std::string> labels_;  // a deque never moves its texts
};
