// The host's keys as the editor's controls receive them: the virtual-key
// table and the character, key-down and key-up events made of a host key,
// with Shift held or not, against a window that records what it is sent.

#include "host/MHostKeyTranslation.h"
#include "plugin/MPluginEditorWindow.h"
#include "plugin/MPluginWindowSystem.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

using Key = MPluginEditorWindow::KeyEvent;

// The Shift bit in the byte GetMouseKeyFlags returns. The cases below set this bit alone or leave
// the byte at 0, so an event's modifiers field must equal one of those two values.
constexpr uint32_t kShift = 0x40;

// The modifier keys held now, as the window system reports them.
class FakeKeys final : public MPluginWindowSystem {
 public:
  Rect GetMonitorWorkArea() override { return {}; }
  // Answers from the field at the moment of the call, so a test changes what is held by writing
  // flags before it sends the next key.
  uint8_t GetMouseKeyFlags() override { return flags; }
  uint8_t flags = 0;
};

// Only the cursor position and SendEditorKey matter to these tests; the other overrides do nothing
// or return empty values. The two handles flags set what the window answers for each kind of
// event, and sent keeps the events in the order they came.
class RecordingWindow final : public MPluginEditorWindow {
 public:
  MSynchronizationObject* GetEditorWindowLock() override { return nullptr; }
  MVector2DT<int32_t> MeasureEditorForHost() override { return {}; }
  void AttachEditorToHost(uint64_t) override {}
  void OpenEditorWindow() override {}
  void CloseEditorWindow() override {}
  MVector2DT<int32_t> DetectEditorMinimalSize() override { return {}; }
  void RepaintEditor() override {}
  // Two different coordinates, so that an x and a y exchanged on the way into the event would
  // show.
  MVector2DT<int32_t> GetEditorCursorPosition() override { return {12, 34}; }
  bool SendEditorKey(const Key& event) override {
    // Recorded before the throw below, so an event that fails still counts as sent; the last test
    // relies on this for its total.
    sent.push_back(event);
    // Only key-down and key-up events fail. A character event gets its answer first, which leaves
    // a result to keep when the key event after it throws.
    if (throwOnKey && event.type != Key::kCharacter) throw std::runtime_error("lost");
    return event.type == Key::kCharacter ? handlesCharacters : handlesKeys;
  }

  std::vector<Key> sent;
  bool handlesCharacters = true;
  bool handlesKeys = true;
  bool throwOnKey = false;
};

class KeyTranslationTest : public ::testing::Test {
 protected:
  // The window system is set for the whole process, not for one window. TearDown takes it away
  // again while keys still exists, so no later test reaches a destroyed fixture member.
  void SetUp() override { SetPluginWindowSystem(&keys); }
  void TearDown() override { SetPluginWindowSystem(nullptr); }

  FakeKeys keys;
  RecordingWindow window;
};

// Pairs of a host key and the Windows code expected for it. Two host keys may share one code: 4
// and 19 both give 13 (Enter), 8 and 16 both give 34. The rows that expect 0 are keys without an
// equivalent, among them gaps inside the table (3, 5, 17, 20) and values off either end (-1, 255).
TEST(HostVirtualKeyTest, EveryVirtualKeyOfTheTableAndNoOther) {
  const struct {
    int32_t host;
    int32_t windows;
  } table[] = {{1, 8},   {2, 9},   {4, 13},  {19, 13}, {6, 27},  {7, 32},  {8, 34},  {16, 34}, {9, 35},  {10, 36},
               {11, 37}, {12, 38}, {13, 39}, {14, 40}, {15, 33}, {18, 42}, {21, 45}, {22, 46}, {23, 47}, {0, 0},
               {3, 0},   {5, 0},   {17, 0},  {20, 0},  {24, 0},  {40, 0},  {57, 0},  {58, 0},  {-1, 0},  {255, 0}};
  for (const auto& c : table) EXPECT_EQ(HostVirtualKeyToWindowsKey(c.host), c.windows) << "host key " << c.host;
}

TEST_F(KeyTranslationTest, CharactersAndVirtualKeysBecomeTheEditorsEvents) {
  struct Sent {
    uint32_t type;
    uint32_t value;  // the character of a character event, else the key code
  };
  // A character or hostKey of 0 means the host gave none. The events are listed in the order the
  // window must receive them, the character before its key-down; an empty list means that nothing
  // may be sent.
  const struct {
    const char* what;
    int32_t character;
    int32_t hostKey;
    bool shift;
    bool down;
    std::vector<Sent> events;
  } cases[] = {
      {"Shift 5 is a percent sign alone", '5', 0, true, true, {{Key::kCharacter, '%'}}},
      {"Shift 0 is a closing parenthesis", '0', 0, true, true, {{Key::kCharacter, ')'}}},
      {"Shift 9 is an opening parenthesis", '9', 0, true, true, {{Key::kCharacter, '('}}},
      {"Shift a is an upper-case A and its key", 'a', 0, true, true, {{Key::kCharacter, 'A'}, {Key::kKeyDown, 65}}},
      {"a alone keeps its case, its key is A's", 'a', 0, false, true, {{Key::kCharacter, 'a'}, {Key::kKeyDown, 65}}},
      {"a released is the key alone", 'a', 0, false, false, {{Key::kKeyUp, 65}}},
      {"an upper-case Z and its key", 'Z', 0, false, true, {{Key::kCharacter, 'Z'}, {Key::kKeyDown, 90}}},
      {"a digit and its key", '7', 0, false, true, {{Key::kCharacter, '7'}, {Key::kKeyDown, '7'}}},
      {"left arrow without a character", 0, 11, false, true, {{Key::kKeyDown, 37}}},
      {"enter released", 0, 19, false, false, {{Key::kKeyUp, 13}}},
      {"space pressed is the character alone", 0, 7, false, true, {{Key::kCharacter, 32}}},
      {"space released sends nothing", 0, 7, false, false, {}},
      {"a key the table lacks sends nothing", 0, 40, false, true, {}},
      {"a symbol sends no key", '+', 0, true, true, {{Key::kCharacter, '+'}}},
      {"a character above 127 keeps its value", 0xE9, 0, false, true, {{Key::kCharacter, 0xE9}}},
      {"a 16-bit character keeps its value", 0x20AC, 0, true, true, {{Key::kCharacter, 0x20AC}}},
      // The host's virtual key of a character is not a Windows code: the
      // number pad's 8 (host key 32) stays an 8.
      {"the number pad's 8", '8', 32, false, true, {{Key::kCharacter, '8'}, {Key::kKeyDown, '8'}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One window serves all the cases, so the events of the case before must go or the count below
    // would include them.
    window.sent.clear();
    keys.flags = c.shift ? kShift : 0;
    // Both handles flags are still true here, so the answer is 1 exactly when at least one event
    // was sent.
    EXPECT_EQ(SendHostKeyToEditor(c.character, c.hostKey, &window, c.down), c.events.empty() ? 0 : 1);
    // Stops the test on a wrong count, since the loop below indexes sent by the expected events.
    ASSERT_EQ(window.sent.size(), c.events.size());
    for (size_t i = 0; i < c.events.size(); ++i) {
      const Key& got = window.sent[i];
      EXPECT_EQ(got.type, c.events[i].type) << i;
      EXPECT_EQ(got.type == Key::kCharacter ? got.character : got.key, c.events[i].value) << i;
      // The fields of the other kind stay 0; the mouse and the modifier
      // byte are those of now.
      EXPECT_EQ(got.type == Key::kCharacter ? got.key : got.character, 0u) << i;
      EXPECT_EQ(got.x, 12);
      EXPECT_EQ(got.y, 34);
      EXPECT_EQ(got.modifiers, keys.flags);
    }
  }
}

// A pressed q makes two events, a character and a key-down, and the answer joins their two
// results: one handled event is enough for 1. The third row shows that a refused character does
// not hold back the key-down that follows it.
TEST_F(KeyTranslationTest, TheAnswerSaysWhetherAnyControlHandledAnEvent) {
  const struct {
    bool characters;
    bool keys;
    int32_t answer;
  } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}, {true, true, 1}};
  for (const auto& c : cases) {
    window.handlesCharacters = c.characters;
    window.handlesKeys = c.keys;
    EXPECT_EQ(SendHostKeyToEditor('q', 0, &window, true), c.answer) << c.characters << c.keys;
  }
  // Without an editor window nothing is handled.
  EXPECT_EQ(SendHostKeyToEditor('q', 0, nullptr, true), 0);
}

// The key-down throws after the character has been answered. The exception must not leave
// SendHostKeyToEditor, which returns what it had by then: 1 when the character was handled, 0 when
// it was not.
TEST_F(KeyTranslationTest, AFailureAnswersWhatWasHandledBeforeIt) {
  window.throwOnKey = true;
  window.handlesCharacters = true;
  EXPECT_EQ(SendHostKeyToEditor('q', 0, &window, true), 1);
  window.handlesCharacters = false;
  EXPECT_EQ(SendHostKeyToEditor('q', 0, &window, true), 0);
  // Two calls of two events each; the key-downs that threw are among the four.
  EXPECT_EQ(window.sent.size(), 4u);
}

}  // namespace
