-- Solvane shared database: tables, keys and indexes.
-- Loaded once into a new UTF8 database by the installation (scripts/pgcluster load); no program creates tables.
-- Identifiers are unquoted so that every spelling the programs use (mst_FingerPrint, mst_fingerprint, SortNO, SortNo)
-- names the same object. References between tables are followed by the programs' joins and are deliberately not
-- constraints: deleting a person leaves the menu, fingerprint and login-state rows behind, and that must succeed.
-- Key columns are NOT NULL; every other column has a default, because writers insert explicit column lists that
-- need not name every column. Flags, codes, names and Deleted are NOT NULL too (db/filled.sql brings an older
-- database there); a NULL elsewhere means "not known" or "nothing entered" and is kept as it is.
--
-- Layout rules that db/make-tablet-db relies on: one column per line, a table ends with ");" on its own line,
-- indexes are one CREATE INDEX statement per line.

-- People: patients and staff alike.
CREATE TABLE mst_User (
  UserID integer NOT NULL,
  LoginID text DEFAULT '',
  Passwd text DEFAULT '',
  CardID text DEFAULT '',
  InstitutionID integer DEFAULT 0 NOT NULL,
  FamilyNameKana text DEFAULT '',
  NameKana text DEFAULT '',
  FamilyName text DEFAULT '' NOT NULL,
  Name text DEFAULT '' NOT NULL,
  Birthday text DEFAULT '',
  Sex integer DEFAULT 0 NOT NULL,
  SchoolEducation integer DEFAULT 0 NOT NULL,
  DominantHand integer DEFAULT 0 NOT NULL,
  ZipCode text DEFAULT '',
  Address1 text DEFAULT '',
  Address2 text DEFAULT '',
  Tel1 text DEFAULT '',
  Tel1Note text DEFAULT '',
  Tel2 text DEFAULT '',
  Tel2Note text DEFAULT '',
  PrefectureCD integer DEFAULT 0 NOT NULL,
  AdminFlg boolean DEFAULT false NOT NULL,
  TrainerFlg boolean DEFAULT false NOT NULL,
  TextFontSize integer DEFAULT 2 NOT NULL,
  PhotoFile text DEFAULT '',
  Deleted boolean DEFAULT false NOT NULL,
  PRIMARY KEY (UserID),
  UNIQUE (LoginID)
);

-- Login state and the trainer's message, one row per person.
CREATE TABLE mst_UserStatus (
  UserID integer NOT NULL,
  TrainerMessage text DEFAULT '',
  MessageRead integer DEFAULT 0,
  Logined integer DEFAULT 0,
  LoginDate integer DEFAULT 0,
  LoginTime integer DEFAULT 0,
  PRIMARY KEY (UserID)
);

-- A patient's own menu (at most one per patient).
CREATE TABLE mst_Patient (
  PatientUserID integer NOT NULL,
  TrainingGroupID integer DEFAULT 0,
  PRIMARY KEY (PatientUserID)
);

CREATE TABLE mst_Institution (
  InstitutionID integer NOT NULL,
  InstitutionCode text DEFAULT '' NOT NULL,
  Name text DEFAULT '' NOT NULL,
  ZipCode text DEFAULT '',
  PrefectureCD integer DEFAULT 0 NOT NULL,
  Address1 text DEFAULT '',
  Address2 text DEFAULT '',
  Tel text DEFAULT '',
  Fax text DEFAULT '',
  Deleted boolean DEFAULT false NOT NULL,
  PRIMARY KEY (InstitutionID)
);

CREATE TABLE mst_TrainerInstitution (
  TrainerUserID integer NOT NULL,
  InstitutionID integer NOT NULL,
  PRIMARY KEY (TrainerUserID, InstitutionID)
);

-- Code lists: PREFECTURE_ID, SEX, DOMINANT_HAND, SCHOOL_EDUCATION.
CREATE TABLE mst_CdName (
  CodeGroup text NOT NULL,
  Code integer NOT NULL,
  Name text DEFAULT '' NOT NULL,
  PRIMARY KEY (CodeGroup, Code)
);

CREATE TABLE mst_Training (
  TrainingID integer NOT NULL,
  TrainingName text DEFAULT '',
  TrainingName2 text DEFAULT '',
  GroupFlg boolean DEFAULT false,
  SortNO integer DEFAULT 0,
  Kind1Flg boolean DEFAULT false,
  Kind2Flg boolean DEFAULT false,
  LevelFlg boolean DEFAULT false,
  SpeedFlg boolean DEFAULT false,
  CountFlg boolean DEFAULT false,
  DefaultCount integer DEFAULT 0,
  MinCount integer DEFAULT 0,
  MaxCount integer DEFAULT 0,
  ResultMarkFlg boolean DEFAULT false,
  ResultTimeFlg boolean DEFAULT false,
  PRIMARY KEY (TrainingID)
);

-- Named values of each training's conditions; ParaAttribute 1 Kind1, 2 Kind2, 3 Level, 4 Speed, 5 Count.
CREATE TABLE mst_TrainingPara (
  TrainingID integer NOT NULL,
  ParaAttribute integer NOT NULL,
  No integer NOT NULL,
  Name text DEFAULT '',
  Name2 text DEFAULT '',
  SortNO integer DEFAULT 0,
  Deleted boolean DEFAULT false,
  PRIMARY KEY (TrainingID, ParaAttribute, No)
);

-- Training menus; TrainingAttribute 1 recommended, 2 a patient's own, 3 unused, 4 default (seed only).
CREATE TABLE mst_TrainingGroup (
  TrainingGroupID integer NOT NULL,
  SortNo integer DEFAULT 0 NOT NULL,
  Name text DEFAULT '' NOT NULL,
  Name2 text DEFAULT '',
  Note text DEFAULT '',
  TrainingAttribute integer DEFAULT 0 NOT NULL,
  Used boolean DEFAULT false NOT NULL,
  Deleted boolean DEFAULT false NOT NULL,
  PRIMARY KEY (TrainingGroupID)
);

CREATE TABLE mst_TrainingGroupDetail (
  TrainingGroupID integer NOT NULL,
  DetailNo integer NOT NULL,
  TrainingID integer DEFAULT 0,
  Kind1 integer DEFAULT 0,
  Kind2 integer DEFAULT 0,
  Level integer DEFAULT 0,
  Speed integer DEFAULT 0,
  Count integer DEFAULT 0,
  LoopCondition integer DEFAULT 0,
  Loop integer DEFAULT 0,
  LevelupLevel integer DEFAULT 0,
  LevelupSpeed integer DEFAULT 0,
  PRIMARY KEY (TrainingGroupID, DetailNo)
);

CREATE TABLE mst_ReadingText (
  ReadingTextID integer NOT NULL,
  No integer DEFAULT 0,
  TitleKana text DEFAULT '',
  AuthorKana text DEFAULT '',
  Title text DEFAULT '',
  Author text DEFAULT '',
  ReadingText text DEFAULT '',
  Note text DEFAULT '',
  LastDateTime text DEFAULT '',
  Used boolean DEFAULT false,
  PRIMARY KEY (ReadingTextID)
);

CREATE TABLE mst_TrainingReadingText (
  TrainingID integer NOT NULL,
  ReadingTextID integer NOT NULL,
  PRIMARY KEY (TrainingID, ReadingTextID)
);

CREATE TABLE mst_WriteTest (
  WriteTestID integer NOT NULL,
  Type integer DEFAULT 0 NOT NULL,
  WriteTestName text DEFAULT '' NOT NULL,
  PerfectMark integer DEFAULT 0,
  PRIMARY KEY (WriteTestID)
);

-- One enrolled template per person (No is always 1).
CREATE TABLE mst_FingerPrint (
  UserID integer NOT NULL,
  No integer DEFAULT 1,
  FingerPrintData text DEFAULT '',
  PRIMARY KEY (UserID)
);

-- One row per saved training run; (UserID, HistoryNo) identifies it.
CREATE TABLE tbl_TrainingHistory (
  UserID integer NOT NULL,
  TrainingDate text DEFAULT '',
  TrainingTime text DEFAULT '',
  HistoryNo integer NOT NULL,
  TrainingID integer DEFAULT 0,
  GroupHistoryNo integer DEFAULT 0,
  TrainingGroupID integer DEFAULT 0,
  TrainerUserID integer DEFAULT 0,
  TrainingSecond integer DEFAULT 0,
  Kind1 integer DEFAULT 0,
  Kind2 integer DEFAULT 0,
  Level integer DEFAULT 0,
  Speed integer DEFAULT 0,
  Count integer DEFAULT 0,
  Loop integer DEFAULT 0,
  LoopCondition integer DEFAULT 0,
  LevelupLevel integer DEFAULT 0,
  LevelupSpeed integer DEFAULT 0,
  ResultMark double precision DEFAULT 0,
  ResultTime integer DEFAULT 0,
  ResultAnswer integer DEFAULT 0,
  ResultUnAnswer integer DEFAULT 0,
  ResultNotAnswer integer DEFAULT 0,
  -- The run's own identity, given by the client that played it: a run sent again is stored once.
  -- Empty (NULL) for rows from before it and from the other writers.
  RunKey text,
  PRIMARY KEY (UserID, HistoryNo),
  UNIQUE (RunKey)
);

-- One row per guided training; (UserID, GroupHistoryNo) identifies it.
CREATE TABLE tbl_TrainingGroupHistory (
  UserID integer NOT NULL,
  TrainingDate text DEFAULT '',
  TrainingTime text DEFAULT '',
  GroupHistoryNo integer NOT NULL,
  TrainingGroupID integer DEFAULT 0,
  TrainerUserID integer DEFAULT 0,
  TrainingSecond integer DEFAULT 0,
  ResultMark integer DEFAULT 0,
  BrainAge integer DEFAULT 0,
  Comment text DEFAULT '',
  -- false while the session runs and when it was cut short (the client killed, the power cut);
  -- true once 指導終了 completed it, and for rows from before it and from the other writers.
  Completed boolean DEFAULT true,
  PRIMARY KEY (UserID, GroupHistoryNo)
);

CREATE TABLE tbl_WriteTestHistory (
  UserID integer DEFAULT 0,
  WriteTestDate text DEFAULT '',
  No integer NOT NULL,
  WriteTestID integer DEFAULT 0,
  InstitutionID integer DEFAULT 0,
  ResultMark integer DEFAULT 0,
  TrainerUserID integer DEFAULT 0,
  Comment text DEFAULT '',
  PRIMARY KEY (No)
);

-- Reading positions (TrainingID 13, 15, 25, ReadingTextID 0) and bookmarks (TrainingID 14, 26).
CREATE TABLE tbl_ReadingTextPos (
  UserID integer NOT NULL,
  TrainingID integer NOT NULL,
  ReadingTextID integer NOT NULL,
  Date integer DEFAULT 0,
  Position integer DEFAULT 0,
  PRIMARY KEY (UserID, TrainingID, ReadingTextID)
);

-- History look-ups: the ranking (user, training, conditions), the karte's and reports' date ranges,
-- the runs of one guided training, and date-range scans over all users.
CREATE INDEX ix_TrainingHistory_Ranking ON tbl_TrainingHistory (UserID, TrainingID, Kind1, Kind2, Level, Speed);
CREATE INDEX ix_TrainingHistory_UserDate ON tbl_TrainingHistory (UserID, TrainingDate, TrainingTime);
CREATE INDEX ix_TrainingHistory_Group ON tbl_TrainingHistory (UserID, GroupHistoryNo);
CREATE INDEX ix_TrainingHistory_Date ON tbl_TrainingHistory (TrainingDate);
CREATE INDEX ix_TrainingGroupHistory_UserDate ON tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime);
CREATE INDEX ix_WriteTestHistory_UserDate ON tbl_WriteTestHistory (UserID, WriteTestID, WriteTestDate);
CREATE INDEX ix_User_Institution ON mst_User (InstitutionID);
CREATE INDEX ix_TrainingReadingText_Text ON mst_TrainingReadingText (ReadingTextID);
