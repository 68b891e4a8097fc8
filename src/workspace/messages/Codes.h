/*
 * Holds the one list from which the message codes, their count and, in Message.cpp, their names
 * are produced, so that the three cannot fall out of step. ORVELIN_MESSAGE_CODES takes the name of
 * another macro as X and applies it to each row; whoever expands it defines that macro just before
 * and undefines it just after. The list macro itself stays defined past the end of this header,
 * since Message.cpp expands it again. A row's place in the list is its code's number, which
 * indexes the pattern tables and the name table.
 */
#pragma once
// Every message's code, one line each. A code is added here and given a pattern in every
// catalogue (catalogue_fr.cpp, catalogue_en.cpp); the catalogues' test fails while one
// lacks it or their placeholders differ.

#include <cstddef>

// clang-format off
#define ORVELIN_MESSAGE_CODES(X) \
    /* files: the reasons of the system */ \
    X(ReasonNotFound) \
    X(ReasonAccessDenied) \
    X(ReasonReadOnlyFileSystem) \
    X(ReasonNoSpace) \
    X(ReasonNameTooLong) \
    X(ReasonNotAFolder) \
    X(ReasonIsAFolder) \
    X(ReasonAlreadyExists) \
    X(ReasonSystemError) \
    X(ReasonReadOnlyFile) \
    X(ReasonFolderNotFound) \
    X(ReasonFileNotFound) \
    X(QuotedPath) \
    X(ReasonReadError) \
    X(ReasonNameTaken) \
    X(ReasonFileNameTaken) \
    X(ReasonOutOfMemory) \
    X(ReasonNoApplication) \
    X(ReasonLinkLoop) \
    X(ReasonNotAFileThere) \
    /* files: what could not be done to a path ({1}) and why ({2}) */ \
    X(FileCannotWrite) \
    X(FileCannotReplace) \
    X(FileCannotRead) \
    X(FileCannotCreate) \
    X(FileCannotCopy) \
    X(FolderCannotMake) \
    X(FileCannotRemove) \
    X(FileCannotMove) \
    X(FolderCannotSync) \
    X(FileCannotChangeRights) \
    X(FileCannotChangeAttributes) \
    X(JournalCannotWrite) \
    X(JournalCannotCreate) \
    /* program: folders and sketches */ \
    X(CannotMakeFolder) \
    X(CannotListBoardVersions) \
    X(NoFolderGiven) \
    X(BoardListNewVersion) \
    X(BoardChooseVersion) \
    X(BoardTypeVersionName) \
    X(BoardVersionExists) \
    X(NameEmpty) \
    X(NameDrive) \
    X(NameAbsolute) \
    X(NameDoubledSeparator) \
    X(NameDotFolder) \
    X(NameNulCharacter) \
    X(NameForbiddenCharacter) \
    X(NameControlCharacter) \
    X(NameEndsWithDotOrSpace) \
    X(NameReservedByWindows) \
    X(NameOneFolderOnly) \
    X(InvalidProgramName) \
    X(InvalidBoardName) \
    X(NameTooLongForFileSystem) \
    X(PathTooLongForSystem) \
    X(LengthInCharacters) \
    X(LengthInBytes) \
    /* the board version a configuration names */ \
    X(CurrentBoardVersion) \
    X(BoardVersionNoCopy) \
    X(BoardVersionUnreadable) \
    X(BoardVersionNoData) \
    /* platform: starting programs */ \
    X(ExecutableNotOnPath) \
    X(ExecutableMissing) \
    X(ExecutableNotExecutable) \
    X(ExecutableNotWindowsProgram) \
    X(LaunchCannotStart) \
    X(LaunchRefused) \
    X(OpenFolderFailed) \
    X(OpenFileFailed) \
    X(OpenFolderNotFound) \
    X(OpenFileNotFound) \
    X(OpenNotAFolder) \
    X(OpenNotAFile) \
    X(PathInvalidUtf8) \
    X(LinkUnreadable) \
    X(LinkLoop) \
    X(PathNotFound) \
    X(IconCannotCopy) \
    X(PathCannotResolve) \
    /* sharing: zip archives, a program exported and taken in */ \
    X(ArchiveNotZip) \
    X(ArchiveTruncated) \
    X(ArchiveSeveralParts) \
    X(ArchiveZip64) \
    X(ArchiveDamagedDirectory) \
    X(ArchiveDamagedHeader) \
    X(ArchiveDamagedData) \
    X(ArchiveDamagedSize) \
    X(ArchiveDamagedCrc) \
    X(ArchiveEncrypted) \
    X(ArchiveMethod) \
    X(ArchiveLink) \
    X(ArchiveNameRefused) \
    X(ArchiveNameTwice) \
    X(ArchiveNameNotUtf8) \
    X(ArchiveNameBackslash) \
    X(ArchiveNameColon) \
    X(ArchiveTooLarge) \
    X(ArchiveTooManyEntries) \
    X(ArchiveEntryTooLarge) \
    X(ShareAdditionalUrlsNotList) \
    X(ImportNoProfileFile) \
    X(ImportSeveralSketches) \
    X(ImportNoSketch) \
    X(ImportTooDeep) \
    X(ImportCannotRead) \
    X(ImportTooLarge) \
    X(ImportNameRefused) \
    X(ImportNoProfile) \
    X(ImportProfileUnreadable) \
    X(ImportNoName) \
    X(ImportNameTooShort) \
    X(ImportNoApplications) \
    X(ImportProgramExists) \
    X(ImportSourceMissing) \
    X(ImportArchiveRefused) \
    X(ImportLibraryMissing) \
    X(ImportIdeConfigMissing) \
    X(ImportIdeConfigUnusable) \
    X(ImportCannotCreate) \
    X(ImportJournalTitle) \
    X(ImportUndone) \
    X(ImportUndoneExcept) \
    X(ImportDone) \
    X(ImportDoneNewBoard) \
    X(ImportInstallTitle) \
    X(ImportInstallDefaultIndex) \
    X(ImportInstallFromIndex) \
    X(ExportProgramMissing) \
    X(ExportTargetExists) \
    X(ExportJournalTitle) \
    X(ExportDone) \
    X(CliNoParam) \
    X(CliParamUnusable) \
    X(ShareHelp) \
    X(CliNeedsAlso) \
    X(CliNotWith) \
    /* overview */ \
    X(NoPlatformInstalled) \
    X(NoApplicationsFolder) \
    X(CannotReadFolder) \
    X(ApplicationsFolder) \
    X(TrashVersionGone) \
    X(TrashVersionGoneWhy) \
    X(TrashVersionUsedByOne) \
    X(TrashVersionUsedByMany) \
    X(TrashVersionNamedByIde) \
    X(TrashVersionProgramsUnknown) \
    X(TrashJournalTitle) \
    X(TrashVersionDone) \
    X(TrashVersionFailed) \
    X(TrashNoneOnFileSystem) \
    X(TrashFailed) \
    X(TrashOnOtherFileSystem) \
    X(TrashItemFailed) \
    X(TrashTooManyEntries) \
    X(TrashNoneOnDrive) \
    X(TrashRefused) \
    X(TrashCancelled) \
    X(TrashStillThere) \
    X(TrashInvalidPath) \
    X(PathAndReason) \
    /* settings */ \
    X(SettingProblem) \
    X(SettingExecutable) \
    X(SettingIdeConfig) \
    X(SettingBoardVersions) \
    X(SettingApplications) \
    X(SettingNotGiven) \
    X(SettingNoLongerExists) \
    X(SettingIsAFolder) \
    X(SettingIsFault) \
    X(SettingNotAFolder) \
    X(SettingUnreachable) \
    X(SettingEnvironmentFolders) \
    X(SettingEnvironmentValue) \
    X(ParamNotUtf8) \
    X(ParamEmpty) \
    X(ParamTooDeep) \
    X(ParamInvalidJson) \
    X(ParamNotAnObject) \
    X(ParamMemberMissing) \
    X(ParamMemberNotText) \
    X(ParamMemberProblem) \
    X(ParamValueNul) \
    X(ParamValueLineBreak) \
    X(ParamValueTooLong) \
    X(ParamValueBackslash) \
    X(YamlListItemMisplaced) \
    X(YamlColonExpected) \
    X(YamlCommaOrBracketExpected) \
    X(YamlCommaOrBraceExpected) \
    X(YamlListItemExpected) \
    X(YamlDocumentStartExpected) \
    X(YamlLetterOrDigitExpected) \
    X(YamlCommentOrLineEndExpected) \
    X(YamlHexDigitExpected) \
    X(YamlKeyExpected) \
    X(YamlValueExpected) \
    X(YamlSpaceOrLineEndExpected) \
    X(YamlTabInIndentation) \
    X(YamlUnexpectedCharacter) \
    X(YamlTagDirectiveTwice) \
    X(YamlYamlDirectiveTwice) \
    X(YamlVersionUnsupported) \
    X(YamlInvalidCharacterCode) \
    X(YamlUndefinedTagPrefix) \
    X(YamlUnexpectedColon) \
    X(YamlUnexpectedDocumentMarker) \
    X(YamlUnexpectedEnd) \
    X(YamlUnknownEscape) \
    X(YamlTextTooLong) \
    X(YamlKeyMisplaced) \
    X(YamlColonMisplaced) \
    X(YamlSyntax) \
    X(YamlSyntaxSaid) \
    X(YamlInvalid) \
    X(YamlAt) \
    X(YamlTooLargeRewritten) \
    X(YamlCannotWrite) \
    X(ReasonUnknown) \
    X(ReasonNotUtf8OrMemory) \
    X(YamlNotAMap) \
    X(YamlNoDirectories) \
    X(YamlDirectoriesNotAMap) \
    X(YamlTooDeep) \
    X(YamlUnsupportedTag) \
    X(YamlTagOnScalar) \
    X(YamlInvalidForTag) \
    X(YamlIntegerTooLong) \
    X(YamlAliasWithoutAnchor) \
    X(YamlAliasInside) \
    X(YamlTagOnMap) \
    X(YamlTagOnSeq) \
    X(YamlCollectionKey) \
    X(YamlTooManyMerged) \
    X(YamlMergeListOfMaps) \
    X(YamlMergeMapOrList) \
    X(YamlSeveralDocuments) \
    X(YamlNoDocument) \
    X(CorrectSettings) \
    /* build profiles: sketch.yaml written and read, the board chosen, drift */ \
    X(ProfileUnreadable) \
    X(ProfileBadShape) \
    X(ProfileNotBlock) \
    X(ProfileBadName) \
    X(ProfileUnknownBoard) \
    X(ProfileCoreMissing) \
    X(ProfileChooseBoard) \
    X(ProfileBoardLine) \
    X(ProfileNoBoards) \
    X(ProfileNoSketch) \
    X(ProfileNoProgram) \
    X(ProfileNoCopy) \
    X(ProfileWritten) \
    X(ProfileDriftPlatform) \
    X(ProfileDriftLibrary) \
    X(ProfileDriftMissing) \
    X(ProfileHelp) \
    X(ProfileOptionValue) \
    X(ProfileFqbnAlone) \
    X(ProfileNoParamFile) \
    X(ProfileParamUnusable) \
    X(ProfileDriftMark) \
    X(ProfileLocked)
// clang-format on

namespace orvelin {

// The values run from 0 without gaps, in list order: ReasonNotFound is 0, ReasonAccessDenied 1,
// ReasonReadOnlyFileSystem 2, and the last is kMessageCount - 1. Tables of kMessageCount elements
// rely on this, so no row may set a value of its own. A row added in the middle shifts the number
// of each code after it: a number holds for one build, while codeName gives a name that does not
// move. Being a scoped enum, a code needs a static_cast to become an index; a number cast the
// other way may lie past the list, so Message.cpp compares with kMessageCount before indexing.
enum class Msg : std::size_t {
// Turns one row into one enumerator: X(QuotedPath) becomes "QuotedPath,". The comma belongs to the
// macro because nothing but blanks separates the rows; the one left after the last row is allowed
// in an enum. Here name is used without #, so a row that is also a macro at this point would be
// expanded first, whereas the name table takes #name, the text as written. A row must therefore be
// a plain identifier that no header included earlier defines as a macro. The same row twice does
// not compile, since the enumerator would be defined twice.
#define ORVELIN_MESSAGE_ENUM(name) name,
    ORVELIN_MESSAGE_CODES(ORVELIN_MESSAGE_ENUM)
#undef ORVELIN_MESSAGE_ENUM
};

// The number of codes.
inline constexpr std::size_t kMessageCount = 0
#define ORVELIN_MESSAGE_COUNT(name) +1
    ORVELIN_MESSAGE_CODES(ORVELIN_MESSAGE_COUNT)
#undef ORVELIN_MESSAGE_COUNT
    ;

} // namespace orvelin
