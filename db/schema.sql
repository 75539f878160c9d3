-- The company database: the identity-type program's tables and the system
-- tables the work program framework reads or writes. Text columns declare
-- their size in bytes of the database code page (936); the application
-- server takes field layouts from these declarations. The database keeps
-- texts as UTF-8 and holds a column to that many characters (a text of n
-- code-page bytes has at most n), on PostgreSQL by its types and on SQLite by
-- the length checks `appserver init` adds, with the same refusal. Every
-- statement can run again on an existing database.

CREATE TABLE IF NOT EXISTS PALNA (
  NA001 VARCHAR(2) NOT NULL PRIMARY KEY,
  NA002 VARCHAR(10), NA003 VARCHAR(255),
  MODI_DATE VARCHAR(17), MODIFIER VARCHAR(10), CREATE_DATE VARCHAR(17), USR_GROUP VARCHAR(10),
  CREATOR VARCHAR(10), COMPANY VARCHAR(10), FLAG FLOAT,
  UDF01 VARCHAR(255), UDF02 VARCHAR(255), UDF03 VARCHAR(255), UDF04 VARCHAR(255), UDF05 VARCHAR(255),
  UDF06 VARCHAR(255), UDF07 VARCHAR(255), UDF08 VARCHAR(255), UDF09 VARCHAR(255), UDF10 VARCHAR(255),
  UDF11 VARCHAR(255), UDF12 VARCHAR(255),
  UDF51 FLOAT, UDF52 FLOAT, UDF53 FLOAT, UDF54 FLOAT, UDF55 FLOAT, UDF56 FLOAT,
  UDF57 FLOAT, UDF58 FLOAT, UDF59 FLOAT, UDF60 FLOAT, UDF61 FLOAT, UDF62 FLOAT);

CREATE TABLE IF NOT EXISTS PALNB (
  NB001 VARCHAR(2) NOT NULL REFERENCES PALNA(NA001) ON DELETE CASCADE,
  NB002 VARCHAR(4) NOT NULL,
  NB003 FLOAT, NB004 FLOAT, NB005 VARCHAR(2), NB006 VARCHAR(1), NB008 VARCHAR(1), NB007 VARCHAR(255),
  FLAG FLOAT, MODI_DATE VARCHAR(17), MODIFIER VARCHAR(10), CREATE_DATE VARCHAR(17), USR_GROUP VARCHAR(10),
  CREATOR VARCHAR(10), COMPANY VARCHAR(10),
  UDF01 VARCHAR(255), UDF02 VARCHAR(255), UDF03 VARCHAR(255), UDF04 VARCHAR(255), UDF05 VARCHAR(255),
  UDF06 VARCHAR(255), UDF07 VARCHAR(255), UDF08 VARCHAR(255), UDF09 VARCHAR(255), UDF10 VARCHAR(255),
  UDF11 VARCHAR(255), UDF12 VARCHAR(255),
  UDF51 FLOAT, UDF52 FLOAT, UDF53 FLOAT, UDF54 FLOAT, UDF55 FLOAT, UDF56 FLOAT,
  UDF57 FLOAT, UDF58 FLOAT, UDF59 FLOAT, UDF60 FLOAT, UDF61 FLOAT, UDF62 FLOAT,
  PRIMARY KEY (NB001, NB002));

-- Payroll adjustment documents, the sample of a confirmed document: QA001 the
-- document number, QA002 its date, QA003 the identity type, QA004 a remark,
-- QA005 the confirmation code ("N", "Y", "V", "U"), QA006 the confirmation
-- date, QA007 the sign-off status ("N" not under sign-off, "0" unprocessed,
-- "S" waiting in the workflow queue, "3" approved, "2" returned to the
-- sender, "1", "4", "5", "6" while the workflow holds it;
-- added last, so that a company database made before it takes it the same
-- way); each line (QB001 the document, QB002 the line number) adjusts an
-- item QB003 by the amount QB004, and QB006 repeats the confirmation code.
CREATE TABLE IF NOT EXISTS PALQA (
  QA001 VARCHAR(11) NOT NULL PRIMARY KEY,
  QA002 VARCHAR(8), QA003 VARCHAR(2), QA004 VARCHAR(255), QA005 VARCHAR(1), QA006 VARCHAR(8),
  MODI_DATE VARCHAR(17), MODIFIER VARCHAR(10), CREATE_DATE VARCHAR(17), USR_GROUP VARCHAR(10),
  CREATOR VARCHAR(10), COMPANY VARCHAR(10), FLAG FLOAT, QA007 VARCHAR(1) DEFAULT 'N');

CREATE TABLE IF NOT EXISTS PALQB (
  QB001 VARCHAR(11) NOT NULL REFERENCES PALQA(QA001) ON DELETE CASCADE,
  QB002 VARCHAR(4) NOT NULL,
  QB003 VARCHAR(4), QB004 FLOAT, QB005 VARCHAR(255), QB006 VARCHAR(1),
  FLAG FLOAT, MODI_DATE VARCHAR(17), MODIFIER VARCHAR(10), CREATE_DATE VARCHAR(17), USR_GROUP VARCHAR(10),
  CREATOR VARCHAR(10), COMPANY VARCHAR(10),
  PRIMARY KEY (QB001, QB002));

-- Allowance and deduction items; MB003 "1" allowance, "2" deduction.
CREATE TABLE IF NOT EXISTS PALMB (
  MB001 VARCHAR(4) NOT NULL PRIMARY KEY, MB002 VARCHAR(10), MB003 VARCHAR(1), MB004 VARCHAR(255),
  FLAG FLOAT);

-- Welfare-fund bases with the decimals and rounding of their amounts.
CREATE TABLE IF NOT EXISTS PALNC (
  NC001 VARCHAR(2) NOT NULL PRIMARY KEY, NC002 VARCHAR(20), NC003 FLOAT, NC005 FLOAT,
  NC004 VARCHAR(1), NC007 VARCHAR(255), NC006 VARCHAR(1), FLAG FLOAT);

-- The program registry.
CREATE TABLE IF NOT EXISTS ADMMB (
  MB001 VARCHAR(10) NOT NULL PRIMARY KEY, MB002 VARCHAR(40), MB003 VARCHAR(10), MB004 VARCHAR(40),
  MB005 VARCHAR(40), MB006 VARCHAR(40), MB007 VARCHAR(40), MB008 VARCHAR(40), MB009 VARCHAR(1),
  MB010 VARCHAR(1), MB011 VARCHAR(60), MB012 VARCHAR(40), MB013 VARCHAR(40));

-- Links between documents (MR001 program, MR002 link number, MR003 selector
-- field, MR004/MR005 source fields, MR006 target program, MR007/MR008 target
-- fields, MR009 separator, MR010 selector value, MR011 order), colour
-- definitions, user-defined field dictionary.
CREATE TABLE IF NOT EXISTS ADMMR (MR001 VARCHAR(10), MR002 VARCHAR(60), MR003 VARCHAR(10), MR004 VARCHAR(60),
  MR005 VARCHAR(60), MR006 VARCHAR(10), MR007 VARCHAR(255), MR008 VARCHAR(60), MR009 VARCHAR(10),
  MR010 VARCHAR(60), MR011 VARCHAR(10));
-- Colour definitions: NH001 the program, NH003 its colour-condition document.
CREATE TABLE IF NOT EXISTS ADMNH (NH001 VARCHAR(10), NH002 VARCHAR(10), NH003 TEXT, NH004 TEXT);
CREATE TABLE IF NOT EXISTS ADMTK (TK001 VARCHAR(10), TK002 VARCHAR(10), TK003 VARCHAR(40));
-- User-defined fields of a program: TL003 program, TL005 group, TL006 field,
-- TL010 "Y" when in use, TL011 order, TL012 related fields, TL013 code.
CREATE TABLE IF NOT EXISTS ADMTL (TL001 VARCHAR(10), TL002 VARCHAR(10), TL003 VARCHAR(10), TL004 VARCHAR(40),
  TL005 VARCHAR(10), TL006 VARCHAR(20), TL007 VARCHAR(40), TL008 VARCHAR(40), TL009 VARCHAR(40),
  TL010 VARCHAR(1), TL011 INTEGER, TL012 VARCHAR(255), TL013 VARCHAR(10));
CREATE TABLE IF NOT EXISTS ADMTJ (TJ001 VARCHAR(10), TJ002 VARCHAR(10), TJ003 VARCHAR(10), TJ004 VARCHAR(40),
  TJ005 VARCHAR(40), TJ006 VARCHAR(255));
-- Computations of derived user-defined fields: TM001 the code a definition names (TL013),
-- TM002 its name, TM003 the SQL (a SELECT, or an expression) over the related values ?1, ?2 ...
CREATE TABLE IF NOT EXISTS ADMTM (TM001 VARCHAR(10) PRIMARY KEY, TM002 VARCHAR(40), TM003 TEXT);
-- F2LINK: kind, the two codes of a reference, the lookup table and lookup number, a description.
CREATE TABLE IF NOT EXISTS F2LINK (LK001 VARCHAR(10), LK002 VARCHAR(10), LK003 VARCHAR(10), LK004 VARCHAR(10),
  LK005 VARCHAR(10), LK006 VARCHAR(255), PRIMARY KEY (LK001, LK002, LK003));
-- NUMFD: table, numeric column, declared precision and scale.
CREATE TABLE IF NOT EXISTS NUMFD (FD001 VARCHAR(10), FD002 VARCHAR(20), FD003 INTEGER, FD004 INTEGER);
-- Currencies with the decimals of price, money, unit cost and costs amount.
CREATE TABLE IF NOT EXISTS CMSMF (MF001 VARCHAR(4) PRIMARY KEY, MF002 VARCHAR(20), MF003 INTEGER, MF004 INTEGER,
  MF005 INTEGER, MF006 INTEGER);
CREATE TABLE IF NOT EXISTS INVMB (MB001 VARCHAR(20) PRIMARY KEY, MB002 VARCHAR(60), MB003 VARCHAR(60));
-- Attachments of documents, kept by the attachment service: Parent is the
-- program, KeyValues the document's key text.
CREATE TABLE IF NOT EXISTS ATTACH (Parent VARCHAR(10), KeyValues VARCHAR(255), CompanyID VARCHAR(10),
  UserID VARCHAR(10), Type VARCHAR(10), SeqNo INTEGER, FileName VARCHAR(255), DocID VARCHAR(40),
  Revision INTEGER, AddDate VARCHAR(8), AddTime VARCHAR(8), KeyFields VARCHAR(255));
CREATE INDEX IF NOT EXISTS ATTACH_KEY ON ATTACH (Parent, CompanyID, KeyValues);
-- The files behind ATTACH rows, the application server's own (client SQL
-- cannot read them): a file's size, SHA-256, whether its upload ended and the
-- program and company it belongs to, who sends it while it is unfinished, and
-- its bytes in chunks.
CREATE TABLE IF NOT EXISTS ATTACHFILE (DocID VARCHAR(40) PRIMARY KEY, FileSize BIGINT NOT NULL,
  Sha256 VARCHAR(64), Complete INTEGER NOT NULL, Touched INTEGER NOT NULL, CompanyID VARCHAR(10), Parent VARCHAR(10),
  Uploader VARCHAR(10));
CREATE TABLE IF NOT EXISTS ATTACHDATA (DocID VARCHAR(40) NOT NULL, ChunkNo INTEGER NOT NULL, Data BLOB NOT NULL,
  PRIMARY KEY (DocID, ChunkNo));

-- Voucher print formats: NT001 the programs a format serves, NT002 its name.
CREATE TABLE IF NOT EXISTS WARRANT (NT001 VARCHAR(40) NOT NULL, NT002 VARCHAR(60) NOT NULL, NT003 TEXT,
  PRIMARY KEY (NT001, NT002));

-- Saved query schemes.
-- Saved query schemes: name, user, program, the scheme text, the page it
-- was saved on (0 grid, 1 master text, 2 detail text) and the day it was saved.
CREATE TABLE IF NOT EXISTS CONSAVE (
  NCONDITION VARCHAR(40) NOT NULL, CREATOR VARCHAR(10) NOT NULL, PROGRAMME VARCHAR(10) NOT NULL,
  VCONDITION TEXT, ActivePage INTEGER, CREATE_DATE VARCHAR(8), PRIMARY KEY (NCONDITION, CREATOR, PROGRAMME));

-- Companies, users, groups and their rights.
CREATE TABLE IF NOT EXISTS ADMCOMPANY (COMPANY VARCHAR(10) PRIMARY KEY, NAME VARCHAR(60), DBNAME VARCHAR(20));
CREATE TABLE IF NOT EXISTS ADMUSER (USER_ID VARCHAR(10) PRIMARY KEY, USER_NAME VARCHAR(40), USR_GROUP VARCHAR(10),
  PASSWORD VARCHAR(60));
CREATE TABLE IF NOT EXISTS ADMGROUP (GROUP_ID VARCHAR(10) PRIMARY KEY, NAME VARCHAR(40));
CREATE TABLE IF NOT EXISTS ADMRIGHT (SUBJECT VARCHAR(10), PROGRAM VARCHAR(10), EX_POWER VARCHAR(10),
  POWER_DATA VARCHAR(255), PRIMARY KEY (SUBJECT, PROGRAM));

-- Program parameters per company (SYS001 date type, SYS002 date separator ...).
CREATE TABLE IF NOT EXISTS SYSPARAM (COMPANY VARCHAR(10), NAME VARCHAR(20), VALUE VARCHAR(255),
  PRIMARY KEY (COMPANY, NAME));

-- The host's message table: texts per type and code in each language.
CREATE TABLE IF NOT EXISTS ADMMSG (MSGTYPE VARCHAR(1), MSGCODE VARCHAR(6), CHS TEXT, CHT TEXT, ENG TEXT,
  PRIMARY KEY (MSGTYPE, MSGCODE));

-- Phrases kept per user, POS their place in the user's list.
CREATE TABLE IF NOT EXISTS PHRASE (USER_ID VARCHAR(10), COMPANY VARCHAR(10), PHRASE VARCHAR(255), POS INTEGER);

-- Per-user settings kept by the host (options, layouts). PROGRAM holds a program code or, for the
-- settings of all programs, twenty asterisks.
CREATE TABLE IF NOT EXISTS USERDEFINE (COMPANY VARCHAR(10), USER_ID VARCHAR(10), PROGRAM VARCHAR(20),
  KIND VARCHAR(20), CONTENT TEXT, PRIMARY KEY (COMPANY, USER_ID, PROGRAM, KIND));

-- The program catalogue the server takes its providers from.
CREATE TABLE IF NOT EXISTS PROGCAT (
  PROGRAM VARCHAR(10) PRIMARY KEY, M_TABLE VARCHAR(10), M_KEY VARCHAR(60), D_TABLE VARCHAR(10),
  D_KEY VARCHAR(60), D_LINK VARCHAR(60), NESTED VARCHAR(20), D_EXTRA TEXT, H11_KEY VARCHAR(60),
  MAX_RECORD INTEGER, M_FIELDS TEXT, D_FIELDS TEXT);
-- M_FIELDS and D_FIELDS: the order in which the master fields (with the
-- nested lines field) and the line fields (with the computed ones) are
-- served; fields not named follow in the table's order.

-- The confirmation settings of a program for the transaction manager: the
-- master's confirmation code and date fields and the line field that repeats
-- the code (empty: the lines carry none); M_SIGNOFF the master's sign-off
-- status field the sign-off engine writes (empty: the program names none).
CREATE TABLE IF NOT EXISTS TXNCAT (PROGRAM VARCHAR(10) PRIMARY KEY, M_CONFIRM VARCHAR(20), M_DATE VARCHAR(20),
  D_CONFIRM VARCHAR(20), M_SIGNOFF VARCHAR(20));

-- Document numbers handed out by the server. A number may be a date and a counter (20260101004), past
-- PostgreSQL's INTEGER: whole numbers that can grow are BIGINT (SQLite's INTEGER is that wide anyway).
CREATE TABLE IF NOT EXISTS SEQNO (PROGRAM VARCHAR(10) PRIMARY KEY, LASTNO BIGINT);

-- The field dictionary: table, field, label, English label, order.
CREATE TABLE IF NOT EXISTS ADMMD (MD001 VARCHAR(10) NOT NULL, MD002 VARCHAR(20) NOT NULL, MD003 VARCHAR(40),
  MD004 VARCHAR(60), MD005 INTEGER, PRIMARY KEY (MD001, MD002));

-- Sign-off: flows by program and document type (ADMMQ, or WDSMC for the newer format) and the
-- queue of documents sent (company, program, key string, status).
CREATE TABLE IF NOT EXISTS ADMMQ (MQ001 VARCHAR(10), MQ002 VARCHAR(10), MQ003 VARCHAR(20), MQ004 VARCHAR(20),
  MQ005 INTEGER, MQ006 VARCHAR(20), MQ007 VARCHAR(20), MQ008 VARCHAR(20));
CREATE TABLE IF NOT EXISTS WDSMC (MC001 VARCHAR(10), MC002 VARCHAR(10), MC006 VARCHAR(20), MC007 VARCHAR(20),
  MC008 VARCHAR(20), MC009 VARCHAR(20));
-- The queue: WD001 company, WD002 program, WD003 key string, WD004 status
-- ("1" waiting, "3" approved, "2" returned to the sender), WD005 sender,
-- WD006 workflow form code, WD007 key condition, WD008 field summary, WD009
-- action ("0" confirm, "1" cancel confirmation, "2" void, "3" restore),
-- WD010 print program, WD011 document type, WD012 urgency, WD013 contact,
-- WD014 sent at, WD015 the pass waiting for approval, WD016 the digest of the
-- document as sent, WD017 the document's sign-off status when sent, WD018
-- the table text, WD019 the field map, WD020 the job number, WD021 the image
-- sizes, WD022 the print format, WD023 decided at, WD024 the confirmation
-- date the sender chose ("YYYYMMDD"; empty: the day of the last approval).
CREATE TABLE IF NOT EXISTS WDJOBQUE (WD001 VARCHAR(10), WD002 VARCHAR(10), WD003 VARCHAR(255), WD004 VARCHAR(1),
  WD005 VARCHAR(10), WD006 VARCHAR(40), WD007 VARCHAR(255), WD008 TEXT, WD009 VARCHAR(1), WD010 VARCHAR(10),
  WD011 VARCHAR(20), WD012 VARCHAR(1), WD013 VARCHAR(10), WD014 VARCHAR(17), WD015 INTEGER, WD016 VARCHAR(64),
  WD017 VARCHAR(1), WD018 VARCHAR(255), WD019 TEXT, WD020 INTEGER, WD021 VARCHAR(255), WD022 VARCHAR(60),
  WD023 VARCHAR(17), WD024 VARCHAR(8), PRIMARY KEY (WD001, WD002, WD003));
-- Sign-off flows: FL001 program, FL002 document type ("****" all types), FL003
-- pass, FL004 "U" a user or "G" a group, FL005 its code, FL006 how many
-- approvers of the pass must approve (0 or empty: one), FL007 the pass's role.
CREATE TABLE IF NOT EXISTS WDSFL (FL001 VARCHAR(10) NOT NULL, FL002 VARCHAR(20) NOT NULL, FL003 INTEGER NOT NULL,
  FL004 VARCHAR(1) NOT NULL, FL005 VARCHAR(10) NOT NULL, FL006 INTEGER, FL007 VARCHAR(40),
  PRIMARY KEY (FL001, FL002, FL003, FL004, FL005));
-- Approval records: AR001 company, AR002 program, AR003 key string, AR004 job
-- number, AR005 pass, AR006 branch, AR007 role, AR008 received at, AR009
-- decided at, AR010 result ("" waiting, "Y" approved, "N" rejected, "-"
-- closed), AR011 receiver, AR012 approver (the receiver or the receiver's
-- delegate), AR013 opinion.
CREATE TABLE IF NOT EXISTS WDSAR (AR001 VARCHAR(10), AR002 VARCHAR(10), AR003 VARCHAR(255), AR004 INTEGER,
  AR005 INTEGER, AR006 INTEGER, AR007 VARCHAR(40), AR008 VARCHAR(17), AR009 VARCHAR(17), AR010 VARCHAR(1),
  AR011 VARCHAR(10), AR012 VARCHAR(10), AR013 TEXT, PRIMARY KEY (AR004, AR005, AR006));
CREATE INDEX IF NOT EXISTS WDSAR_DOC ON WDSAR (AR001, AR002, AR003);
-- Delegations: DL001 company, DL002 the user, DL003 who decides for the user,
-- DL004 from and DL005 until (days "YYYYMMDD", both included).
CREATE TABLE IF NOT EXISTS WDSDL (DL001 VARCHAR(10), DL002 VARCHAR(10), DL003 VARCHAR(10), DL004 VARCHAR(8),
  DL005 VARCHAR(8), PRIMARY KEY (DL001, DL002, DL003, DL004));
-- The sign-off form of a document for the newer view: ME001 program, ME002 to
-- ME005 the first four key values, ME006 the fifth and further ones joined by
-- "||", ME007 the form (TargetFormID the program, TargetSheetNo the key string).
CREATE TABLE IF NOT EXISTS WDSME (ME001 VARCHAR(10), ME002 VARCHAR(60), ME003 VARCHAR(60), ME004 VARCHAR(60),
  ME005 VARCHAR(60), ME006 VARCHAR(255), ME007 TEXT);
-- The company's sign-off service: MB008 its address, MB009 its method, MB010 the site, MB011 the receiver.
CREATE TABLE IF NOT EXISTS KTCMB (MB001 VARCHAR(10) PRIMARY KEY, MB008 VARCHAR(255), MB009 VARCHAR(60),
  MB010 VARCHAR(60), MB011 VARCHAR(60));
-- The page images of a job, the server's own (client SQL cannot read them).
CREATE TABLE IF NOT EXISTS WDSIM (IM001 INTEGER NOT NULL, IM002 INTEGER NOT NULL, IM003 BLOB NOT NULL,
  PRIMARY KEY (IM001, IM002));

-- What code inputs translate: bar codes of items, customers, suppliers, accounts.
CREATE TABLE IF NOT EXISTS INVMH (MH001 VARCHAR(20), MH002 VARCHAR(40) PRIMARY KEY);
CREATE TABLE IF NOT EXISTS COPMA (MA001 VARCHAR(10) PRIMARY KEY, MA002 VARCHAR(20), MA003 VARCHAR(60));
CREATE TABLE IF NOT EXISTS PURMA (MA001 VARCHAR(10) PRIMARY KEY, MA002 VARCHAR(20), MA003 VARCHAR(60));
CREATE TABLE IF NOT EXISTS ACTMA (MA001 VARCHAR(20) PRIMARY KEY, MA002 VARCHAR(40));

-- A user's phrase is kept once: repeating the set-up adds no copies (older databases lose theirs).
DELETE FROM PHRASE WHERE rowid NOT IN (SELECT MIN(rowid) FROM PHRASE GROUP BY USER_ID, COMPANY, PHRASE);
CREATE UNIQUE INDEX IF NOT EXISTS PHRASE_KEY ON PHRASE (USER_ID, COMPANY, PHRASE);
