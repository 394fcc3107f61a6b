// The administration commands on a scratch flash store, from the pins and
// from the centre's plan, with the centre's side scripted through the
// reflection: what each command leaves in the store and the journal, and
// what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "services/admin/admin_test_support.h"
#include "services/records/vca_text.h"
#include "services/reflections/ptc_test_support.h"
#include "tree/values/pins.h"

namespace {

using admin_test::AdminFixture;
using admin_test::TScriptedFile;
using ptc_test::kPTVAL;

// Adds two helpers to the fixture: Logged looks for one exact journal line, code number and text
// together, and Plan plays the centre when it plans a command. Cases that pass a callback to
// RunCommand use it to play the centre while the command runs.
class AdminCommands : public AdminFixture {
 protected:
  bool Logged(std::string_view line) {
    for (const std::string& t : Journal()) {
      if (t == line) return true;
    }
    return false;
  }
  // The centre plans a command for a date through a value report's reply.
  void Plan(int32_t id, int32_t date, std::string_view fields_7_to_12) {
    // The channel sends its description first and gets "1|" for it. The build after that is a
    // value report, and the reply to that report is what can carry a plan. Without this first
    // exchange the kPTVAL check would meet the description instead.
    ptc_test::Build(*ex);  // the description
    ptc_test::Answer(*ex, 6, "1|");
    const auto val = ptc_test::Build(*ex);
    ASSERT_EQ(val.Cmd, kPTVAL);
    // Six tabs leave fields 1 to 6 empty, so the caller's text starts at field 7. In the case
    // below, field 7 is the command code 12 and field 8 is 1, while the date and the id travel
    // outside the body.
    std::string body = "\t\t\t\t\t\t";
    body += fields_7_to_12;
    ptc_test::Answer(*ex, kPTVAL, "1|" + TimeToCompactText(date) + "|", PTCKeyToText(id) + "|",
                     body);
  }
};

TEST_F(AdminCommands, InputPinsStayDisabledUntilAnInstallerWiresThem) {
  // Walks the property numbers 35 to 41, so it relies on the input pins being numbered without a
  // gap from CmdScript to Abort.
  for (int32_t index = kAdminPropCmdScript; index <= kAdminPropAbort; ++index) {
    auto* pin = NodCast<TNodPropIO>(admin->PropertyNode(index));
    ASSERT_NE(pin, nullptr) << index;
    EXPECT_FALSE(pin->Enabled()) << index;
  }
  for (int32_t index : {kAdminPropRunID, kAdminPropLastCmdScript}) {
    auto* pin = NodCast<TNodPropIO>(admin->PropertyNode(index));
    ASSERT_NE(pin, nullptr) << index;
    EXPECT_TRUE(pin->Enabled()) << index;
  }
  const auto pin = [&](int32_t index) {
    TVODRecord rec;
    return admin->PropertyNode(index)->GetValue(rec) ? ValueAsText(rec) : std::string("?");
  };
  EXPECT_EQ(pin(kAdminPropCmdScript), "1");
  EXPECT_EQ(pin(kAdminPropCmdTrack), "1");
  // An unlinked Start falls back once the command is queued.
  StartFromPins(11);
  // This holds only until the machine takes the command: StepIdle copies it to Running() and sets
  // Pending().Code back to 0.
  EXPECT_EQ(admin->Pending().Code, 11);
  EXPECT_EQ(pin(kAdminPropStart), "False");
  // The outputs are the machine's own.
  Set(admin, kAdminPropRunID, 99);
  EXPECT_EQ(admin->RunID(), 0);
}

TEST_F(AdminCommands, SavingTheSettingsFromThePinsJournalsEachStage) {
  StartFromPins(11);
  ASSERT_TRUE(RunCommand());
  // The whole list is compared, so an extra, missing or swapped line fails the case. The 204 stage
  // is above the limit of 200 and appears here because the command is tracked.
  const std::vector<std::string> expected = {
      "11 Sauvegarde locale du paramétrage", "204 Sauvegarde du paramétrage",
      "100 Commande terminée avec succès"};
  EXPECT_EQ(Journal(), expected);
  EXPECT_EQ(admin->RunID(), 0);
  EXPECT_EQ(admin->Step(), 0);
  EXPECT_EQ(Text(admin, kAdminPropLastCmdScript), "11");
  // The structure file is in the store.
  EXPECT_NE(FileText(hard->StructureFileName()), "<none>");
}

TEST_F(AdminCommands, WithoutTrackOnlyTheCommandAndItsResultAreJournalled) {
  // The final 0 clears the track flag. Codes below 200 are journalled regardless, so 11 and 100
  // stay while 204 disappears.
  StartFromPins(11, {}, {}, {}, 0);
  ASSERT_TRUE(RunCommand());
  const std::vector<std::string> expected = {"11 Sauvegarde locale du paramétrage",
                                             "100 Commande terminée avec succès"};
  EXPECT_EQ(Journal(), expected);
}

TEST_F(AdminCommands, UnknownAndUnsupportedCommandsAreRefused) {
  // 15 lies past the last command, so StepBegin journals the bare number under message 0 and goes
  // to step 41, which answers 111. Codes 12 to 14 below are in range and have names, so they end
  // with 112 instead.
  StartFromPins(15);
  ASSERT_TRUE(RunCommand());
  const std::vector<std::string> unknown = {"0 Exécution de la commande: 15",
                                            "111 Commande inconnue (15)"};
  EXPECT_EQ(Journal(), unknown);
  for (int32_t code : {12, 13, 14}) {
    SCOPED_TRACE(code);
    StartFromPins(code);
    ASSERT_TRUE(RunCommand());
    EXPECT_TRUE(Logged("112 Commande non supportée: " + admin_test::NameOf(code))) << JournalText();
  }
}

TEST_F(AdminCommands, ACommandPlannedByTheCentreRunsAtItsDate) {
  // Command 12 planned while the pins hold 1: the running command decides.
  Plan(41, UTCNow() + 20, "12\t1\t\t\t\t\t");
  EXPECT_EQ(ex->Slots().CountPlanned(), 1);
  // The plan is due 20 seconds ahead, so after 10 the machine must still be idle in step 0.
  // RunCommand then covers the rest of the delay.
  Seconds(10);
  EXPECT_EQ(admin->Step(), 0);  // not yet due
  ASSERT_TRUE(RunCommand());
  EXPECT_TRUE(Logged("112 Commande non supportée: " + admin_test::NameOf(12))) << JournalText();
  // The id comes from the plan. A command from the pins or the page runs with id 0, which StepIdle
  // sets.
  EXPECT_EQ(Text(admin, kAdminPropLastCmdId), "41");
  // The status the centre is shown carries the last command and its id.
  Seconds(12);
  EXPECT_EQ(ex->LastCmdScript(), 12);
  EXPECT_EQ(ex->LastCmdId(), 41);
}

TEST_F(AdminCommands, ConfigurationFileWithRestartIsSavedThenRestartAsked) {
  TScriptedFile centre{"#77", "SYSTEM.TESTKEY=5\r"};
  // A source starting with "#" is a reference, not a name. The destination has no second "|"
  // field, so the file name becomes "FILE_77", while the bytes are stored under "Config.ini".
  StartFromPins(3, "#77", "Config.ini", "Restart");
  ASSERT_TRUE(RunCommand([&] { centre.Serve(*ex); }));
  EXPECT_EQ(FileText("Config.ini"), "SYSTEM.TESTKEY=5\r");
  // Reading 5 back shows that the new file is in force and not merely stored: step 18 reloads the
  // configuration before the save and the restart.
  EXPECT_EQ(hard->IniReadInt("SYSTEM", "TESTKEY", 0), 5);
  EXPECT_TRUE(hard->RestartPending());
  EXPECT_GE(hard->RestartTime(), UptimeSecs());
  // The durable save comes before the restart is asked.
  const std::string log = JournalText();
  const size_t saved = log.find("204 Sauvegarde du paramétrage");
  const size_t restart = log.find("206 Redémarrage UTL dans 15 secondes");
  ASSERT_NE(saved, std::string::npos) << log;
  ASSERT_NE(restart, std::string::npos) << log;
  EXPECT_LT(saved, restart);
  EXPECT_EQ(hard->ConfigState(), kComOk);
  EXPECT_TRUE(Logged("100 Commande terminée avec succès")) << log;
}

TEST_F(AdminCommands, AnyFileIsDownloadedInChunksIntoTheStore) {
  std::string bytes(40000, 'x');
  // The letters repeat every 26 bytes, and 16384 leaves a remainder of 4 when divided by 26, so a
  // chunk that is lost, repeated or put in the wrong place breaks the comparison.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + i % 26);
  TScriptedFile centre{"notes.txt", bytes};
  StartFromPins(4, "notes.txt");
  ASSERT_TRUE(RunCommand([&] { centre.Serve(*ex); }));
  EXPECT_EQ(FileText("notes.txt"), bytes);
  EXPECT_EQ(centre.calls, 3);  // 16384 + 16384 + 7232
  // Getting the scratch container shows that the command gave its lease back. The test must then
  // release its own lease, or the next user would find the container taken.
  EXPECT_NE(AcquireScratchVZ4(nullptr, true, true), nullptr);
  ReleaseScratchVZ4();
  EXPECT_TRUE(Logged("202 Le nouveau fichier est enregistré dans la flash (notes.txt)"))
      << JournalText();
}

TEST_F(AdminCommands, DownloadResumesAfterDataAndFailsAfterThreeSilentTries) {
  {
    std::string bytes(40000, 'r');
    TScriptedFile centre{"r.txt", bytes};
    // Chunks of 10000 make four data calls out of 40000 bytes. Call 1 brings data, silence 2 is
    // free and silence 3 sets retry_ to 1. Call 4 brings data, silence 5 is free and silence 6
    // sets retry_ to 2, which is still allowed, so calls 7 and 8 finish the file.
    centre.max_chunk = 10000;
    // Silent twice after the first chunk and twice after the second: a
    // silence after data resumes uncounted, the next one counts.
    centre.silent_calls = {2, 3, 5, 6};
    StartFromPins(4, "r.txt");
    ASSERT_TRUE(RunCommand([&] { centre.Serve(*ex); }));
    EXPECT_EQ(FileText("r.txt"), bytes) << JournalText();
    EXPECT_TRUE(Logged("200 Téléchargement... Reprise (r.txt)")) << JournalText();
  }
  {
    TScriptedFile centre{"s.txt", "never"};
    // No byte arrives, so each silence counts. The third takes retry_ to 3, past the limit of 2,
    // and the command fails before the step that writes the file, after exactly three calls.
    centre.silent = 100;
    StartFromPins(4, "s.txt");
    ASSERT_TRUE(RunCommand([&] { centre.Serve(*ex); }));
    EXPECT_TRUE(Logged("102 Erreur téléchargement du fichier (Abort)")) << JournalText();
    EXPECT_EQ(FileText("s.txt"), "<none>");
    EXPECT_EQ(centre.calls, 3);
  }
}

TEST_F(AdminCommands, RefusedTransfersAndNames) {
  // Each row fails at a different guard. Command 4 stops on the destination name before any
  // download, command 9 gives the same 109 for an unsafe name and a missing file, command 2 stops
  // on the extension "txt", and command 5 on a node path that finds no node.
  struct Case {
    int32_t code;
    const char* source;
    const char* dest;
    const char* logged;
  } cases[] = {
      {4, "x.txt", "../escape.txt", "114 Erreur accès fichier: ../escape.txt"},
      {4, "x.txt", "/etc/passwd", "114 Erreur accès fichier: /etc/passwd"},
      {9, "../../etc/passwd", "", "109 Erreur fichier inconnu: ../../etc/passwd"},
      {9, "missing.txt", "", "109 Erreur fichier inconnu: missing.txt"},
      {2, "other.txt", "", "103 Erreur Fichier non compatible: other.txt"},
      {5, "x.VZ4", ":NoSuchNode", "106 Erreur Chemin d’accès inconnu: :NoSuchNode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    TScriptedFile centre{c.source, "data"};
    StartFromPins(c.code, c.source, c.dest);
    ASSERT_TRUE(RunCommand([&] { centre.Serve(*ex); }));
    EXPECT_TRUE(Logged(c.logged)) << JournalText();
  }
  // An unsafe name is refused whole. It is not cut down to its last part and stored under that.
  EXPECT_EQ(FileText("escape.txt"), "<none>");
}

TEST_F(AdminCommands, AFilePastTheCapIsRefused) {
  StartFromPins(4, "big.bin");
  ASSERT_TRUE(RunCommand([&] {
    const auto built = ptc_test::Build(*ex);
    if (built.Cmd != kAdminCmdGF) return ptc_test::Answer(*ex, built.Cmd, "1|");
    // The announced size is one byte over the cap while only three bytes are sent, so the refusal
    // must come from the announcement. "Size error" is not a result that StepWatchDownload
    // retries, so the command ends at once.
    ptc_test::Answer(*ex, kAdminCmdGF, "1|",
                     "big.bin|" + std::to_string(kAdminFileMax + 1) + "|0|20260101120000|",
                     "abc");
  }));
  EXPECT_TRUE(Logged("102 Erreur téléchargement du fichier (Size error)")) << JournalText();
  EXPECT_EQ(FileText("big.bin"), "<none>");
}

TEST_F(AdminCommands, AnApplicationIsStoredButNeverActivated) {
  TScriptedFile centre{"app", "brixy-Data-PC.2.0.image"};
  // With no extension and no destination, "app" becomes "app.Z4APP" for both. The product is the
  // text before the first dot of the content, here "brixy-Data-PC", which is accepted; the file is
  // therefore stored before activation is refused.
  StartFromPins(1, "app", "", "Restart");
  ASSERT_TRUE(RunCommand([&] { centre.Serve(*ex); }));
  EXPECT_EQ(FileText("app.Z4APP"), "brixy-Data-PC.2.0.image");
  EXPECT_TRUE(Logged("112 Commande non supportée: " + admin_test::NameOf(1))) << JournalText();
  EXPECT_FALSE(hard->RestartPending());

  // "otherproduct" is not an accepted product. The content is checked before the write step, so
  // unlike the first half nothing reaches the store.
  TScriptedFile other{"alien", "otherproduct.1.0.image"};
  StartFromPins(1, "alien", "", "Restart");
  ASSERT_TRUE(RunCommand([&] { other.Serve(*ex); }));
  EXPECT_TRUE(Logged("103 Erreur Fichier non compatible")) << JournalText();
  EXPECT_EQ(FileText("alien.Z4APP"), "<none>");
}

TEST_F(AdminCommands, CleaningTheFlashKeepsTheActiveFiles) {
  // Saving the settings first puts a structure file in the store, so the cleaning below has a
  // running file that it must spare.
  StartFromPins(11);
  ASSERT_TRUE(RunCommand());
  const std::string structure = hard->StructureFileName();
  // The configured settings file now differs from the running structure file, so the case checks
  // that both are protected, each on its own account.
  hard->IniWriteString("SYSTEM", "FILE_VZ4", "keep.VZ4");
  hard->IniFlush();
  Idle();
  // An empty source deletes by extension: VZ4, BAK and Z4APP go, and the two txt files stay.
  // "keep.VZ4" has a matching extension and survives only because the configuration names it.
  for (const char* name : {"keep.VZ4", "old.VZ4", "x.BAK", "prog.Z4APP", "notes.txt", "a.txt"}) {
    PutFile(name, name);
  }
  StartFromPins(10);
  ASSERT_TRUE(RunCommand());
  Idle();
  for (const char* gone : {"old.VZ4", "x.BAK", "prog.Z4APP"}) {
    EXPECT_EQ(FileText(gone), "<none>") << gone;
  }
  for (const std::string& kept : {std::string("keep.VZ4"), std::string("notes.txt"),
                                  std::string("Config.ini"), structure}) {
    EXPECT_NE(FileText(kept), "<none>") << kept;
  }
  StartFromPins(10, "*.txt");
  ASSERT_TRUE(RunCommand());
  Idle();
  EXPECT_EQ(FileText("notes.txt"), "<none>");
  EXPECT_EQ(FileText("a.txt"), "<none>");
  EXPECT_NE(FileText("Config.ini"), "<none>");
  // With "*.*" each name matches, so what remains is due to the list of protected files alone.
  StartFromPins(10, "*.*");
  ASSERT_TRUE(RunCommand());
  Idle();
  EXPECT_NE(FileText("Config.ini"), "<none>");
  EXPECT_NE(FileText("keep.VZ4"), "<none>");
  EXPECT_NE(FileText(structure), "<none>");
}

// The centre's side of an upload: every chunk is taken and answered, the
// last with End.
struct TUploadSink {
  std::string received;
  std::string reference;
  int chunks = 0;
  uint32_t largest = 0;
  // Messages other than a file chunk, such as a description or a value report, are acknowledged
  // with "1|" so that the exchange can move on to the upload.
  void Take(TVepChannel& channel) {
    const auto built = ptc_test::Build(channel);
    if (built.Cmd != kAdminCmdPF) {
      ptc_test::Answer(channel, built.Cmd, "1|");
      return;
    }
    // Field 1 of the argument is the name under which the centre files the upload, and field 2 is
    // the total size. The total is what tells the last chunk, as no chunk carries an end mark that
    // this code reads.
    reference = StrField(built.Arg, 1, '|');
    const uint32_t total = uint32_t(TextToIntLoose(StrField(built.Arg, 2, '|')));
    received += built.Data;
    largest = std::max<uint32_t>(largest, uint32_t(built.Data.size()));
    ++chunks;
    ptc_test::Answer(channel, kAdminCmdPF, received.size() >= total ? "4|" : "1|");
  }
};

TEST_F(AdminCommands, FilesAreFetchedInChunks) {
  // The different last byte makes a cut or repeated tail visible, which a run of equal letters
  // would show only by its length.
  std::string bytes(50000, 'q');
  bytes[49999] = 'z';
  PutFile("data.bin", bytes);
  TUploadSink sink;
  StartFromPins(9, "data.bin", "dest.bin");
  ASSERT_TRUE(RunCommand([&] { sink.Take(*ex); }));
  EXPECT_EQ(sink.received, bytes);
  EXPECT_EQ(sink.reference, "dest.bin");
  // Three full chunks of 16384 bytes make 49152, and the fourth carries the remaining 848.
  EXPECT_EQ(sink.chunks, 4);
  EXPECT_EQ(sink.largest, kAdminChunkSize);
  EXPECT_TRUE(Logged("100 Commande terminée avec succès")) << JournalText();

  PutFile("Config.ini", "SYSTEM.A=1\r");
  TUploadSink config;
  // Command 6 needs no source: step 24 sets it to "Config.ini", and the empty destination then
  // takes the same name, which is the reference the centre sees.
  StartFromPins(6);
  ASSERT_TRUE(RunCommand([&] { config.Take(*ex); }));
  EXPECT_EQ(config.received, "SYSTEM.A=1\r");
  EXPECT_EQ(config.reference, "Config.ini");
}

TEST_F(AdminCommands, AbortFromThePinsEndsARunningDownload) {
  TScriptedFile centre{"slow.txt", std::string(100000, 's')};
  // At 1000 bytes a call the file would need 100 calls, so an abort at the third call surely lands
  // in the middle of the transfer.
  centre.max_chunk = 1000;
  StartFromPins(4, "slow.txt");
  int served = 0;
  ASSERT_TRUE(RunCommand([&] {
    if (++served == 3) {
      TVODRecord on;
      MakeValueBoolean(on, true);
      Put(admin, kAdminPropAbort, on);
    }
    centre.Serve(*ex);
  }));
  EXPECT_TRUE(Logged("117 Interruption de la commande: " + admin_test::NameOf(4))) << JournalText();
  EXPECT_EQ(FileText("slow.txt"), "<none>");
  EXPECT_EQ(ex->TransferState(), kAdmXferIdle);
  // The scratch container's lease ended with the command.
  EXPECT_NE(AcquireScratchVZ4(nullptr, true, true), nullptr);
  ReleaseScratchVZ4();
}

}  // namespace

namespace {

// A settings container of the test's own tree, as a centre would send it.
std::string SettingsContainer(TNod* node) {
  std::unique_ptr<TVZ4> container = CreateVZ4From(nullptr);
  if (container == nullptr || !node->SaveToVZ4(*container, true)) return {};
  // The text is copied out because the container, and the bytes its view refers to, end with this
  // function. An empty result means that the tree could not be written.
  return std::string(container->View());
}

TEST_F(AdminCommands, CompleteSettingsAreLoadedThenActivatedAtRestart) {
  const std::string settings = SettingsContainer(folder);
  ASSERT_FALSE(settings.empty());
  {
    TScriptedFile centre{"#5", settings};
    StartFromPins(2, "#5", "new.VZ4");
    ASSERT_TRUE(RunCommand([&] { centre.Serve(*ex); }));
    EXPECT_EQ(FileText("new.VZ4"), settings);
    EXPECT_TRUE(Logged("100 Commande terminée avec succès")) << JournalText();
    // Without "Restart" the loaded file is not made the active one.
    EXPECT_NE(hard->IniReadString("SYSTEM", "FILE_VZ4", ""), "new.VZ4");
  }
  {
    TScriptedFile centre{"#6", settings};
    // "Restart" makes ActivateFile write the new name under FILE_VZ4 and wait for "Config.ini" to
    // be stored before the restart is asked.
    StartFromPins(2, "#6", "next.VZ4", "Restart");
    ASSERT_TRUE(RunCommand([&] { centre.Serve(*ex); }));
    EXPECT_EQ(hard->IniReadString("SYSTEM", "FILE_VZ4", ""), "next.VZ4");
    EXPECT_TRUE(hard->RestartPending());
    EXPECT_TRUE(Logged("206 Redémarrage UTL dans 15 secondes")) << JournalText();
  }
  {
    // The transfer itself succeeds here. The container check comes after it and before the write,
    // so the store stays without "bad.VZ4".
    TScriptedFile centre{"#7", "not a container"};
    StartFromPins(2, "#7", "bad.VZ4");
    ASSERT_TRUE(RunCommand([&] { centre.Serve(*ex); }));
    EXPECT_TRUE(Logged("116 Checksum global érroné")) << JournalText();
    EXPECT_EQ(FileText("bad.VZ4"), "<none>");
  }
}

TEST_F(AdminCommands, CompleteSettingsAreSavedThenFetched) {
  TUploadSink sink;
  // Command 7 is given no source. It saves the settings first and then takes the configured
  // settings file as the source, so the bytes received must equal the file in the store.
  StartFromPins(7);
  ASSERT_TRUE(RunCommand([&] { sink.Take(*ex); }));
  const std::string settings = TNodRessAdmin::SettingsFileName();
  EXPECT_EQ(sink.reference, settings);
  EXPECT_EQ(sink.received, FileText(settings));
  EXPECT_FALSE(sink.received.empty());
}

TEST_F(AdminCommands, APartialSettingsExportCarriesNoSecretInClear) {
  auto* r = NewRess();
  ASSERT_NE(r, nullptr);
  TNod* secret = NodDeclarePinNamed(r, 0, TNodPropIOInString::StaticClass(), "PSW", false, true, 4);
  TNod* label = NodDeclarePinNamed(r, 0, TNodPropIOInString::StaticClass(), "Hint", false, true, 6);
  ASSERT_NE(secret, nullptr);
  ASSERT_NE(label, nullptr);
  TVODRecord rec;
  MakeValueString(rec, "hunter2-secret");
  secret->SetValue(rec);
  MakeValueString(rec, "visible-hint");
  label->SetValue(rec);
  TUploadSink sink;
  StartFromPins(8, r->FullPath(), "part.VZ4");
  ASSERT_TRUE(RunCommand([&] { sink.Take(*ex); }));
  ASSERT_FALSE(sink.received.empty()) << JournalText();
  TBuffer bytes;
  bytes.AppendStr(sink.received);
  std::unique_ptr<TVZ4> container = CreateVZ4From(&bytes);
  ASSERT_NE(container, nullptr);
  // The container must be unpacked before the search, since text inside packed data would not be
  // found and the secret would seem absent without proof.
  ASSERT_TRUE(container->Unpack());
  const std::string body(container->View());
  // The harmless pin is the control: finding its text proves that the right subtree was exported
  // and searched, which gives the missing secret its meaning.
  EXPECT_NE(body.find("visible-hint"), std::string::npos);
  EXPECT_EQ(body.find("hunter2-secret"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(AdminCommands, AStartDuringTheSettingsLoadIsJournalled) {
  // A resource started while the settings load (as the structure file
  // makes it) notes the station's start once it runs.
  root->SetLoading(true);
  auto* loaded = NodCast<TNodRessAdmin>(folder->CreateRessource(TNodRessAdmin::StaticClass(), nullptr));
  root->SetLoading(false);
  root->AssignMissingIDs();  // as after a load
  ASSERT_NE(loaded, nullptr);
  Seconds(5);
  admin = loaded;
  const std::vector<std::string> expected = {"214 Démarrage de l'UTL"};
  EXPECT_EQ(Journal(), expected);
  // The start note is journalled without a command, so RunID is back at 0 afterwards.
  EXPECT_EQ(loaded->RunID(), 0);
  // The resource made outside a load says nothing.
  admin = NodCast<TNodRessAdmin>(folder->CreateRessource(TNodRessAdmin::StaticClass(), nullptr));
  root->AssignMissingIDs();
  Seconds(5);
  EXPECT_TRUE(Journal().empty());
}

}  // namespace
