-- Demo company DEMO: a user, the identity-type program, items, bases,
-- parameters and the message texts the framework shows. Every statement can
-- run again on an existing database.

INSERT OR IGNORE INTO ADMCOMPANY VALUES ('DEMO', '示范公司', 'DEMO');
INSERT OR IGNORE INTO ADMGROUP VALUES ('ADMIN', '系统管理');
INSERT OR IGNORE INTO ADMUSER VALUES ('DS', '示范用户', 'ADMIN', '');
INSERT OR IGNORE INTO ADMRIGHT VALUES ('ADMIN', 'ROVI18', '1FF', '');
-- The group's data rights: all pages, record-level rights, and every right over
-- its own records, its group's and other groups'.
UPDATE ADMRIGHT SET POWER_DATA = ',Y,Y,YYYYYYYYYYYY,YYYYYYY,YYYYYYY'
  WHERE SUBJECT = 'ADMIN' AND PROGRAM = 'ROVI18' AND IFNULL(POWER_DATA, '') = '';
-- The group may define the programs' colour conditions (the work center's 颜色条件 window).
INSERT OR IGNORE INTO ADMRIGHT VALUES ('ADMIN', 'ADMCOLOR', '1', '');
-- The group may define the programs' user-defined fields (the work center's 自定义栏位 window).
INSERT OR IGNORE INTO ADMRIGHT VALUES ('ADMIN', 'ADMUDF', '1', '');

INSERT OR IGNORE INTO ADMMB VALUES ('ROVI18', '身份类别维护', '', '', '', '', '', '', 'N', 'W', 'Identity types', '', '');
INSERT OR IGNORE INTO ADMMB VALUES ('ROVR18', '身份类别打印', '', '', '', '', '', '', 'N', 'W', 'Identity type report', '', '');

INSERT OR IGNORE INTO PROGCAT VALUES ('ROVI18', 'PALNA', 'NA001', 'PALNB', 'NB001,NB002', 'NB001=NA001', 'qryBody',
  'NB002C=VARCHAR(10)=(SELECT MB002 FROM PALMB WHERE MB001=PALNB.NB002);NB005C=VARCHAR(20)=(SELECT NC002 FROM PALNC WHERE NC001=PALNB.NB005)',
  '', 100, 'NA001,NA002,NA003,qryBody', 'NB002,NB002C,NB003,NB004,NB005,NB005C,NB006,NB008,NB007,NB001');
UPDATE PROGCAT SET M_FIELDS='NA001,NA002,NA003,qryBody',
  D_FIELDS='NB002,NB002C,NB003,NB004,NB005,NB005C,NB006,NB008,NB007,NB001'
  WHERE PROGRAM='ROVI18' AND M_FIELDS IS NULL;

-- Colour conditions of ROVI18: in the list, types without lines and types with a line whose
-- employee share is above 10 %; in the lines, the employee share above 10 %. Colours are
-- decimal numbers with red in the low byte.
INSERT INTO ADMNH (NH001, NH002, NH003) SELECT 'ROVI18', '',
  '<colormanager><head><component name="gdHead" enable="Y">'
  || '<condition value="NOT EXISTS (SELECT 1 FROM $$PALNB WHERE PALNB.NB001 = PALNA.NA001)" colorx="128" bkcolor="11853055" msg="无单身的类别"/>'
  || '<condition value="EXISTS (SELECT 1 FROM $$PALNB WHERE PALNB.NB001 = PALNA.NA001 AND PALNB.NB003 &gt; 0.1)" colorx="10485760" bkcolor="13168840" bold="Y" msg="员工负担超过10%的类别"/>'
  || '</component></head><body><component name="NB003" enable="Y">'
  || '<condition value="PALNB.NB003 &gt; 0.1" colorx="128" bkcolor="13158655" bold="Y" msg="员工负担超过10%"/>'
  || '</component></body></colormanager>'
  WHERE NOT EXISTS (SELECT 1 FROM ADMNH WHERE NH001 = 'ROVI18');

INSERT OR IGNORE INTO SYSPARAM VALUES ('DEMO', 'SYS001', '1');
INSERT OR IGNORE INTO SYSPARAM VALUES ('DEMO', 'SYS002', '/');
INSERT OR IGNORE INTO SYSPARAM VALUES ('DEMO', 'SYS150', 'Y');
INSERT OR IGNORE INTO SYSPARAM VALUES ('DEMO', 'SYS151', 'N');
INSERT OR IGNORE INTO SYSPARAM VALUES ('DEMO', 'KTC002', 'N');

INSERT OR IGNORE INTO PALMB VALUES ('A001', '伙食津贴', '1', '', 0);
INSERT OR IGNORE INTO PALMB VALUES ('A002', '交通津贴', '1', '', 0);
INSERT OR IGNORE INTO PALMB VALUES ('A003', '全勤奖金', '1', '', 0);
INSERT OR IGNORE INTO PALMB VALUES ('D001', '劳保费', '2', '', 0);
INSERT OR IGNORE INTO PALMB VALUES ('D002', '健保费', '2', '', 0);
INSERT OR IGNORE INTO PALMB VALUES ('D003', '退休金提拨', '2', '', 0);

INSERT OR IGNORE INTO PALNC VALUES ('01', '劳保投保薪资', 0, 0, '0', '', '0', 0);
INSERT OR IGNORE INTO PALNC VALUES ('02', '健保投保薪资', 0, 0, '0', '', '0', 0);
INSERT OR IGNORE INTO PALNC VALUES ('03', '本薪', 0, 0, '2', '', '1', 0);
INSERT OR IGNORE INTO PALNC VALUES ('04', '职务加给', 0, 0, '0', '', '2', 0);

INSERT OR IGNORE INTO PALNA (NA001, NA002, NA003, CREATOR, COMPANY, USR_GROUP, CREATE_DATE, FLAG)
  VALUES ('01', '正式员工', '', 'DS', 'DEMO', 'ADMIN', '20260101080000000', 0);
INSERT OR IGNORE INTO PALNA (NA001, NA002, NA003, CREATOR, COMPANY, USR_GROUP, CREATE_DATE, FLAG)
  VALUES ('02', '临时员工', '按日计酬', 'DS', 'DEMO', 'ADMIN', '20260101080000000', 0);
INSERT OR IGNORE INTO PALNA (NA001, NA002, NA003, CREATOR, COMPANY, USR_GROUP, CREATE_DATE, FLAG)
  VALUES ('03', '外籍员工', '', 'DS', 'DEMO', 'ADMIN', '20260101080000000', 0);
INSERT OR IGNORE INTO PALNB (NB001, NB002, NB003, NB004, NB005, NB006, NB008, NB007, FLAG)
  VALUES ('01', 'D001', 0.2, 0.7, '01', '0', '0', '', 0);
INSERT OR IGNORE INTO PALNB (NB001, NB002, NB003, NB004, NB005, NB006, NB008, NB007, FLAG)
  VALUES ('01', 'D002', 0.3, 0.6, '02', '0', '0', '', 0);
INSERT OR IGNORE INTO PALNB (NB001, NB002, NB003, NB004, NB005, NB006, NB008, NB007, FLAG)
  VALUES ('01', 'D003', 0, 0.06, '03', '2', '1', '', 0);
INSERT OR IGNORE INTO PALNB (NB001, NB002, NB003, NB004, NB005, NB006, NB008, NB007, FLAG)
  VALUES ('02', 'D001', 0.2, 0.7, '01', '0', '0', '', 0);

-- The regular staff type carries the employee handbook as an attachment.
INSERT OR IGNORE INTO ATTACHFILE (DocID, FileSize, Sha256, Complete, Touched, CompanyID, Parent)
  VALUES ('demo-handbook', 96, '59b450860f545fde8abfaa9500b3d3ceacaece51b471f458f0cf325e19176e04', 1, 0, 'DEMO', 'ROVI18');
INSERT OR IGNORE INTO ATTACHDATA (DocID, ChunkNo, Data) VALUES ('demo-handbook', 0,
  'Employee handbook of DEMO: regular staff are paid monthly; allowances follow the identity type.
');
INSERT INTO ATTACH (Parent, KeyValues, CompanyID, UserID, Type, SeqNo, FileName, DocID, Revision, AddDate, AddTime,
  KeyFields)
  SELECT 'ROVI18', '01', 'DEMO', 'DS', 'TXT', 1, '员工手册.txt', 'demo-handbook', 1, '20260101', '08:00:00', 'NA001'
  WHERE NOT EXISTS (SELECT 1 FROM ATTACH WHERE DocID = 'demo-handbook');

INSERT OR IGNORE INTO CMSMF (MF001, MF002, MF003, MF004, MF005, MF006) VALUES ('NTD', '新台币', 0, 2, 2, 2);
INSERT OR IGNORE INTO CMSMF (MF001, MF002, MF003, MF004, MF005, MF006) VALUES ('RMB', '人民币', 2, 2, 4, 2);
UPDATE CMSMF SET MF005=2, MF006=2 WHERE MF001='NTD' AND MF005 IS NULL;
UPDATE CMSMF SET MF005=4, MF006=2 WHERE MF001='RMB' AND MF005 IS NULL;

INSERT OR IGNORE INTO WARRANT (NT001, NT002, NT003) VALUES ('ROVI18,ROVR18', '身份类别标准格式', '');

INSERT OR IGNORE INTO PHRASE (USER_ID, COMPANY, PHRASE, POS) VALUES ('DS', 'DEMO', '按月计算', 1);
INSERT OR IGNORE INTO PHRASE (USER_ID, COMPANY, PHRASE, POS) VALUES ('DS', 'DEMO', '依法提拨', 2);

-- Message texts: type, code, simplified Chinese, traditional Chinese, English.
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '000001', '%s 不存在!', '%s 不存在!', '%s does not exist!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '000002', '%s 已经存在!', '%s 已經存在!', '%s exists already!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '000003', '%s 不可空白!', '%s 不可空白!', '%s must not be empty!');
INSERT OR IGNORE INTO ADMMSG VALUES ('W', '000004', '%s 不存在, 是否继续?', '%s 不存在, 是否繼續?', '%s does not exist. Continue?');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '000004', '您没有此作业的数据权限!', '您沒有此作業的資料權限!', 'You have no data rights for this program!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '000005', '日期格式错误!', '日期格式錯誤!', 'The date is not valid!');
INSERT OR IGNORE INTO ADMMSG VALUES ('W', '000005', '%s 已经存在, 是否继续?', '%s 已經存在, 是否繼續?', '%s exists already. Continue?');
INSERT OR IGNORE INTO ADMMSG VALUES ('Q', '000006', '确定要删除此笔资料吗?', '確定要刪除此筆資料嗎?', 'Delete this record?');
INSERT OR IGNORE INTO ADMMSG VALUES ('Q', '000007', '资料已修改, 是否存档?', '資料已修改, 是否存檔?', 'The data changed. Save it?');
INSERT OR IGNORE INTO ADMMSG VALUES ('I', '000008', '存档完成!', '存檔完成!', 'Saved.');
INSERT OR IGNORE INTO ADMMSG VALUES ('I', '000009', '没有符合条件的资料!', '沒有符合條件的資料!', 'No record matches.');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '000032', '%s', '%s', '%s');
INSERT OR IGNORE INTO ADMMSG VALUES ('W', '000001', '查询失败: %s', '查詢失敗: %s', 'The query failed: %s');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '000038', '作业程序启动参数错误!', '作業程式啟動參數錯誤!', 'The program was started with wrong parameters!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '100002', '月份错误!', '月份錯誤!', 'The month is not valid!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '100012', '%s 不可小于零!', '%s 不可小於零!', '%s must not be below zero!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '100079', '%s', '%s', '%s');
INSERT OR IGNORE INTO ADMMSG VALUES ('W', '100079', '%s', '%s', '%s');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '100187', '时间格式错误!', '時間格式錯誤!', 'The time is not valid!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '100280', '%s 不可大于 %s!', '%s 不可大於 %s!', '%s must not be above %s!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '100288', '%s 不可小于 %s!', '%s 不可小於 %s!', '%s must not be below %s!');
-- Older demo databases told only the field of a number out of range; they name the limit too.
UPDATE ADMMSG SET CHS='%s 不可大于 %s!', CHT='%s 不可大於 %s!', ENG='%s must not be above %s!'
  WHERE MSGTYPE='E' AND MSGCODE='100280' AND CHS='%s';
UPDATE ADMMSG SET CHS='%s 不可小于 %s!', CHT='%s 不可小於 %s!', ENG='%s must not be below %s!'
  WHERE MSGTYPE='E' AND MSGCODE='100288' AND CHS='%s';
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200002', '%s', '%s', '%s');
INSERT OR IGNORE INTO ADMMSG VALUES ('I', '200007', '已送签核!', '已送簽核!', 'Sent for sign-off.');
INSERT OR IGNORE INTO ADMMSG VALUES ('C', '000001', '确定要删除此笔资料吗?', '確定要刪除此筆資料嗎?', 'Delete this record?');
INSERT OR IGNORE INTO ADMMSG VALUES ('C', '000002', '放弃更改的资料吗?', '放棄更改的資料嗎?', 'Discard the changes?');
INSERT OR IGNORE INTO ADMMSG VALUES ('C', '000004', '放弃新增的资料吗?', '放棄新增的資料嗎?', 'Discard the new record?');
INSERT OR IGNORE INTO ADMMSG VALUES ('C', '000005', '确定要删除此笔单身资料吗?', '確定要刪除此筆單身資料嗎?', 'Delete this line?');
INSERT OR IGNORE INTO ADMMSG VALUES ('D', '000001', '新增的资料尚未存档, 是否存档?', '新增的資料尚未存檔, 是否存檔?', 'The new record is not saved. Save it?');
INSERT OR IGNORE INTO ADMMSG VALUES ('D', '000002', '更改的资料尚未存档, 是否存档?', '更改的資料尚未存檔, 是否存檔?', 'The changes are not saved. Save them?');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '000007', '删除失败!', '刪除失敗!', 'The record was not deleted!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '000008', '存档失败!', '存檔失敗!', 'The record was not saved!');
INSERT OR IGNORE INTO ADMMSG VALUES ('I', '000006', '%s 已由系统编号为 %s!', '%s 已由系統編號為 %s!', '%s was numbered %s by the system!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200010', '%s', '%s', '%s');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200128', '签核流程不存在!', '簽核流程不存在!', 'There is no sign-off flow!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200129', '单据已在签核中!', '單據已在簽核中!', 'The document is being signed off already!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200130', '%s', '%s', '%s');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200132', '%s', '%s', '%s');
INSERT OR IGNORE INTO ADMMSG VALUES ('W', '200399', '是否重新计算单身自定义栏位?', '是否重新計算單身自定義欄位?', 'Compute the user-defined fields of the lines again?');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200570', '无权存取此笔资料!', '無權存取此筆資料!', 'You may not save this record!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200571', '无权存取下列资料: %s', '無權存取下列資料: %s', 'You may not save these records: %s');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200572', '无权存取单身资料!', '無權存取單身資料!', 'You may not save these lines!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200573', '无权存取下列单身: %s', '無權存取下列單身: %s', 'You may not save these lines: %s');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200574', '无权存取子单身资料!', '無權存取子單身資料!', 'You may not save these sub-lines!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200575', '无权存取下列子单身: %s', '無權存取下列子單身: %s', 'You may not save these sub-lines: %s');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200820', '年份错误!', '年份錯誤!', 'The year is not valid!');

-- ROVI18 prints with its report program ROVR18 (the work center renders the document).
UPDATE ADMMB SET MB003 = 'ROVR18' WHERE MB001 = 'ROVI18' AND IFNULL(MB003, '') = '';

-- Field labels of the identity-type documents.
INSERT OR IGNORE INTO ADMMD VALUES ('PALNA', 'NA001', '身份类型', 'Identity type', 1);
INSERT OR IGNORE INTO ADMMD VALUES ('PALNA', 'NA002', '身份名称', 'Name', 2);
INSERT OR IGNORE INTO ADMMD VALUES ('PALNA', 'NA003', '备注', 'Remark', 3);
INSERT OR IGNORE INTO ADMMD VALUES ('PALNB', 'NB002', '福利金编号', 'Item', 1);
INSERT OR IGNORE INTO ADMMD VALUES ('PALNB', 'NB002C', '福利金名称', 'Item name', 2);
INSERT OR IGNORE INTO ADMMD VALUES ('PALNB', 'NB003', '员工负担比率', 'Employee share', 3);
INSERT OR IGNORE INTO ADMMD VALUES ('PALNB', 'NB004', '公司负担比率', 'Employer share', 4);
INSERT OR IGNORE INTO ADMMD VALUES ('PALNB', 'NB005', '计算基准', 'Base', 5);
INSERT OR IGNORE INTO ADMMD VALUES ('PALNB', 'NB005C', '基准名称', 'Base name', 6);
INSERT OR IGNORE INTO ADMMD VALUES ('PALNB', 'NB006', '金额取位', 'Decimals', 7);
INSERT OR IGNORE INTO ADMMD VALUES ('PALNB', 'NB008', '进位原则', 'Rounding', 8);
INSERT OR IGNORE INTO ADMMD VALUES ('PALNB', 'NB007', '备注', 'Remark', 9);

-- Customers, suppliers, accounts and a bar code for the code inputs.
INSERT OR IGNORE INTO INVMB VALUES ('P-1001', '办公椅', '标准');
INSERT OR IGNORE INTO INVMH VALUES ('P-1001', '6901234567892');
INSERT OR IGNORE INTO COPMA VALUES ('C001', '华东贸易', '华东贸易有限公司');
INSERT OR IGNORE INTO PURMA VALUES ('V001', '联合五金', '联合五金制品厂');
INSERT OR IGNORE INTO ACTMA VALUES ('6602', '管理费用');

-- The company's layout of the identity-type window: the type code moves to
-- the header panel (which is shown), the remark is hidden, the name edit is
-- captioned 类别名称 and must be filled, and the list shows the name before
-- the code.
INSERT OR IGNORE INTO USERDEFINE VALUES ('DEMO', '', 'ROVI18', 'FORMAT',
'<?xml version="1.0" encoding="GB2312"?>
<!--ZenforERP用户设置-->
<MT_User CompanyID="DEMO" ProgID="ROVI18">
  <Components>
    <Component ID="pnlHead"><DCVisible>Y</DCVisible><Height>34</Height></Component>
    <Component ID="edNA001"><Parent>单头</Parent><Left>70</Left><Top>6</Top></Component>
    <Component ID="edNA003"><DCVisible>N</DCVisible></Component>
    <Component ID="edNA002"><DisplayLabel>类别名称</DisplayLabel><Required>-1</Required></Component>
  </Components>
  <gdHead>
    <Field ID="NA002"><Index>0</Index></Field>
    <Field ID="NA001"><Index>1</Index><DisplayLabel>类别代号</DisplayLabel><DisplayWidth>8</DisplayWidth></Field>
  </gdHead>
</MT_User>');

-- User-defined fields of the identity types: a note from the phrase list
-- (UDF01), a default item chosen in the item lookup (UDF02, which keeps the
-- item code, the lookup's MB001), the way the
-- allowance is paid from a fixed list (UDF03, the combo in place of the
-- edit); on the lines an alternative item from the item lookup (UDF02) and
-- the total share in percent (UDF51), which the server derives from the
-- employee's and the employer's share (computation SHARESUM). The user-defined page shows
-- only these; the company's layout hides the other spare fields.
INSERT OR IGNORE INTO ADMMD VALUES ('PALNA', 'UDF01', '适用说明', 'Note', 20);
INSERT OR IGNORE INTO ADMMD VALUES ('PALNA', 'UDF02', '默认品号', 'Default item', 21);
INSERT OR IGNORE INTO ADMMD VALUES ('PALNA', 'UDF03', '发放方式', 'Payment', 22);
INSERT OR IGNORE INTO ADMMD VALUES ('PALNB', 'UDF02', '替代品号', 'Alternative item', 20);
INSERT OR IGNORE INTO ADMMD VALUES ('PALNB', 'UDF51', '合计比率%', 'Total share %', 21);
INSERT OR IGNORE INTO F2LINK VALUES ('1', 'INV', 'MB', 'INVMB', '63', '品号');
INSERT OR IGNORE INTO ADMTM VALUES ('SHARESUM', '合计负担比率(百分点)',
  'ROUND((CAST(?1 AS NUMERIC) + CAST(?2 AS NUMERIC)) * 100, 2)');
INSERT INTO ADMTK (TK001, TK002, TK003) SELECT 'UDF18', 'ROVI18', 'Y'
  WHERE NOT EXISTS (SELECT 1 FROM ADMTK WHERE TK001 = 'UDF18');
INSERT INTO ADMTL (TL001, TL002, TL003, TL004, TL005, TL006, TL010, TL011, TL012, TL013)
  SELECT 'UDF18', '1', 'ROVI18', '合计比率%', 'Z01D', 'UDF51', 'Y', 1, 'PALNB.NB003N;PALNB.NB004N', 'SHARESUM'
  WHERE NOT EXISTS (SELECT 1 FROM ADMTL WHERE TL001 = 'UDF18' AND TL006 = 'UDF51');
UPDATE USERDEFINE SET CONTENT = REPLACE(REPLACE(CONTENT, '</Components>',
    '<Component ID="tbsUDF"><DCVisible>Y</DCVisible></Component>'
    || '<Component ID="edUDF01"><DataSource>Custom</DataSource></Component>'
    || '<Component ID="edUDF02"><DataSource>INVMB</DataSource><RefFileID>INV-MB</RefFileID><F2FieldID>MB001</F2FieldID></Component>'
    || '<Component ID="edUDF03"><DCVisible>N</DCVisible></Component>'
    || '<Component ID="cboUDF03"><Left>86</Left><Items>现金
银行转账
支票</Items></Component>'
    || '<Component ID="edUDF04"><DCVisible>N</DCVisible></Component><Component ID="edUDF05"><DCVisible>N</DCVisible></Component><Component ID="edUDF06"><DCVisible>N</DCVisible></Component><Component ID="edUDF07"><DCVisible>N</DCVisible></Component><Component ID="edUDF08"><DCVisible>N</DCVisible></Component><Component ID="edUDF09"><DCVisible>N</DCVisible></Component><Component ID="edUDF10"><DCVisible>N</DCVisible></Component><Component ID="edUDF11"><DCVisible>N</DCVisible></Component><Component ID="edUDF12"><DCVisible>N</DCVisible></Component><Component ID="edUDF51"><DCVisible>N</DCVisible></Component><Component ID="edUDF52"><DCVisible>N</DCVisible></Component><Component ID="edUDF53"><DCVisible>N</DCVisible></Component><Component ID="edUDF54"><DCVisible>N</DCVisible></Component><Component ID="edUDF55"><DCVisible>N</DCVisible></Component><Component ID="edUDF56"><DCVisible>N</DCVisible></Component><Component ID="edUDF57"><DCVisible>N</DCVisible></Component><Component ID="edUDF58"><DCVisible>N</DCVisible></Component><Component ID="edUDF59"><DCVisible>N</DCVisible></Component><Component ID="edUDF60"><DCVisible>N</DCVisible></Component><Component ID="edUDF61"><DCVisible>N</DCVisible></Component><Component ID="edUDF62"><DCVisible>N</DCVisible></Component>'
    || '</Components>'),
  '</MT_User>',
    '<gdBody1><Field ID="UDF02"><DCVisible>Y</DCVisible><DataSource>INVMB</DataSource><RefFileID>INV-MB</RefFileID><F2FieldID>MB001</F2FieldID></Field>'
    || '<Field ID="UDF51"><DCVisible>Y</DCVisible></Field></gdBody1></MT_User>')
  WHERE COMPANY = 'DEMO' AND PROGRAM = 'ROVI18' AND KIND = 'FORMAT' AND CONTENT NOT LIKE '%edUDF01%';

-- The payroll adjustment documents (ROVI19), a program whose documents are
-- confirmed through the transaction manager and go through sign-off: its two
-- workflow settings (MB007, MB008; the "§" asks for pages as JPG), one rule for
-- every document type ("y": confirming, cancelling and voiding go through
-- sign-off, sent by hand) and the fields the workflow shows (ADMMR: MR004 the
-- workflow's name, MR005 the table, MR007 the field).
INSERT OR IGNORE INTO ADMRIGHT VALUES ('ADMIN', 'ROVI19', '1FF', ',Y,Y,YYYYYYYYYYYY,YYYYYYY,YYYYYYY');
INSERT OR IGNORE INTO ADMMB VALUES ('ROVI19', '薪资调整单', '', '', '', '', '§WDF19', 'ROVI19', 'N', 'W', 'Payroll adjustments', '', '');
UPDATE ADMMB SET MB007='§WDF19', MB008='ROVI19' WHERE MB001='ROVI19' AND COALESCE(MB007,'')='';
-- The adjustment documents print through the report program ROVR19, so that a
-- document sent for sign-off carries its pages.
UPDATE ADMMB SET MB003='ROVR19' WHERE MB001='ROVI19' AND COALESCE(MB003,'')='';
INSERT OR IGNORE INTO SYSPARAM VALUES ('DEMO', 'SYS060', 'Y');
INSERT INTO ADMMQ (MQ001, MQ002, MQ003, MQ004, MQ005, MQ006, MQ007, MQ008)
  SELECT 'ROVI19', '****', 'y', 'WDF19', 1, 'Y', 'Y', 'N' WHERE NOT EXISTS (SELECT 1 FROM ADMMQ WHERE MQ001='ROVI19');
INSERT INTO ADMMR (MR001, MR002, MR003, MR004, MR005, MR007, MR011)
  SELECT 'ROVI19', '****', '', 'DocNo', 'PALQA', 'QA001', '1' WHERE NOT EXISTS (SELECT 1 FROM ADMMR WHERE MR001='ROVI19');
INSERT INTO ADMMR (MR001, MR002, MR003, MR004, MR005, MR007, MR011)
  SELECT 'ROVI19', '****', '', 'DocDate', 'PALQA', 'QA002', '2' WHERE (SELECT COUNT(*) FROM ADMMR WHERE MR001='ROVI19') = 1;
INSERT INTO ADMMR (MR001, MR002, MR003, MR004, MR005, MR007, MR011)
  SELECT 'ROVI19', '****', '', 'Remark', 'PALQA', 'QA004', '3' WHERE (SELECT COUNT(*) FROM ADMMR WHERE MR001='ROVI19') = 2;
INSERT OR IGNORE INTO PROGCAT VALUES ('ROVI19', 'PALQA', 'QA001', 'PALQB', 'QB001,QB002', 'QB001=QA001', 'qryBody',
  'QB003C=VARCHAR(10)=(SELECT MB002 FROM PALMB WHERE MB001=PALQB.QB003)', '', 100,
  'QA001,QA002,QA003,QA004,QA005,QA006,QA007,qryBody', 'QB002,QB003,QB003C,QB004,QB005,QB006,QB001');
INSERT OR IGNORE INTO TXNCAT VALUES ('ROVI19', 'QA005', 'QA006', 'QB006', 'QA007');
UPDATE TXNCAT SET M_SIGNOFF='QA007' WHERE PROGRAM='ROVI19' AND M_SIGNOFF IS NULL;
-- Sign-off of the adjustment documents: the demo user DS approves the first
-- pass as the supervisor, then one of the finance group (LI or WANG) the second.
INSERT OR IGNORE INTO ADMGROUP VALUES ('FIN', '财务');
INSERT OR IGNORE INTO ADMUSER VALUES ('LI', '李会计', 'FIN', '');
INSERT OR IGNORE INTO ADMUSER VALUES ('WANG', '王经理', 'FIN', '');
INSERT OR IGNORE INTO ADMRIGHT VALUES ('FIN', 'ROVI19', '1FF', ',Y,Y,YYYYYYYYYYYY,YYYYYYY,YYYYYYY');
INSERT OR IGNORE INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'DS', 1, '主管审核');
INSERT OR IGNORE INTO WDSFL VALUES ('ROVI19', '****', 2, 'G', 'FIN', 1, '财务审核');
INSERT OR IGNORE INTO KTCMB VALUES ('DEMO', 'signoff', 'GetApproveOpinion', 'DEMO', 'localhost');
INSERT OR IGNORE INTO ADMMD VALUES ('PALQA', 'QA001', '调整单号', 'Document', 1);
INSERT OR IGNORE INTO ADMMD VALUES ('PALQA', 'QA002', '单据日期', 'Date', 2);
INSERT OR IGNORE INTO ADMMD VALUES ('PALQA', 'QA003', '身份类型', 'Identity type', 3);
INSERT OR IGNORE INTO ADMMD VALUES ('PALQA', 'QA004', '备注', 'Remark', 4);
INSERT OR IGNORE INTO ADMMD VALUES ('PALQA', 'QA005', '审核码', 'Confirmed', 5);
INSERT OR IGNORE INTO ADMMD VALUES ('PALQA', 'QA006', '审核日期', 'Confirmation date', 6);
INSERT OR IGNORE INTO ADMMD VALUES ('PALQA', 'QA007', '签核状态', 'Sign-off status', 7);
INSERT OR IGNORE INTO ADMMD VALUES ('PALQB', 'QB002', '序号', 'Line', 1);
INSERT OR IGNORE INTO ADMMD VALUES ('PALQB', 'QB003', '福利金编号', 'Item', 2);
INSERT OR IGNORE INTO ADMMD VALUES ('PALQB', 'QB003C', '福利金名称', 'Item name', 3);
INSERT OR IGNORE INTO ADMMD VALUES ('PALQB', 'QB004', '调整金额', 'Amount', 4);
INSERT OR IGNORE INTO ADMMD VALUES ('PALQB', 'QB005', '备注', 'Remark', 5);
INSERT OR IGNORE INTO ADMMD VALUES ('PALQB', 'QB006', '审核码', 'Confirmed', 6);
INSERT OR IGNORE INTO PALQA VALUES ('20260101001', '20260105', '01', '一月伙食津贴调整', 'N', '', '', '', '20260105080000000', 'ADMIN', 'DS', 'DEMO', 0, 'N');
INSERT OR IGNORE INTO PALQB VALUES ('20260101001', '0001', 'A001', 120, '', 'N', 0, '', '', '20260105080000000', 'ADMIN', 'DS', 'DEMO');
INSERT OR IGNORE INTO PALQB VALUES ('20260101001', '0002', 'A002', 80, '', 'N', 0, '', '', '20260105080000000', 'ADMIN', 'DS', 'DEMO');
INSERT OR IGNORE INTO PALQA VALUES ('20260101002', '20260112', '01', '加班津贴调整', 'N', '', '', '', '20260112080000000', 'ADMIN', 'DS', 'DEMO', 0, '0');
INSERT OR IGNORE INTO PALQB VALUES ('20260101002', '0001', 'A001', 60, '', 'N', 0, '', '', '20260112080000000', 'ADMIN', 'DS', 'DEMO');
INSERT OR IGNORE INTO PALQA VALUES ('20260101003', '20260120', '01', '一月补发', 'Y', '20260121', '20260121090000000', 'DS', '20260120080000000', 'ADMIN', 'DS', 'DEMO', 1, 'N');
-- Documents of a database made before the sign-off status are not under sign-off.
UPDATE PALQA SET QA007='N' WHERE QA007 IS NULL;
INSERT OR IGNORE INTO PALQB VALUES ('20260101003', '0001', 'A001', 200, '', 'Y', 0, '', '', '20260120080000000', 'ADMIN', 'DS', 'DEMO');

-- The messages of confirmation: the transaction manager's refusals (a batch
-- asks with the same text whether it goes on), the question before voiding or
-- restoring, and the summary of a batch.
INSERT OR IGNORE INTO ADMMSG VALUES ('C', '200002', '确定要变更此单据的作废状态吗?', '確定要變更此單據的作廢狀態嗎?', 'Change whether this document is void?');
INSERT OR IGNORE INTO ADMMSG VALUES ('I', '200010', '%s', '%s', '%s');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200021', '审核参数不完整: %s', '審核參數不完整: %s', 'The confirmation request is incomplete: %s');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200022', '用户 %s 不能审核公司 %s 的单据!', '用戶 %s 不能審核公司 %s 的單據!', 'User %s cannot confirm documents of company %s!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200023', '作业 %s 没有设定审核字段!', '作業 %s 沒有設定審核欄位!', 'Program %s has no confirmation settings!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200024', '单据 %s 不存在, 可能已被其他用户删除!', '單據 %s 不存在, 可能已被其他用戶刪除!', 'Document %s does not exist; another user may have deleted it!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200025', '单据 %s 已被其他用户修改, 请重新查询后再试!', '單據 %s 已被其他用戶修改, 請重新查詢後再試!', 'Document %s was changed by another user; query it again and retry!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200026', '单据 %s 的审核码为''%s'', 不可执行此操作!', '單據 %s 的審核碼為''%s'', 不可執行此操作!', 'Document %s has confirmation code ''%s''; this action is not allowed!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200027', '审核日期 %s 不是有效日期!', '審核日期 %s 不是有效日期!', 'The confirmation date %s is not a valid date!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200028', '单据 %s 审核失败: %s', '單據 %s 審核失敗: %s', 'Document %s could not be booked: %s');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200029', '用户 %s 没有作业 %s 的权限!', '用戶 %s 沒有作業 %s 的權限!', 'User %s may not open program %s!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200041', '单据 %s 的此项操作须经签核, 不可直接执行!', '單據 %s 的此項操作須經簽核, 不可直接執行!', 'Document %s takes this action through sign-off only; it cannot be done directly!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200042', '单据 %s 正在签核中, 不可执行此操作!', '單據 %s 正在簽核中, 不可執行此操作!', 'Document %s is waiting for sign-off; this action is not allowed!');
INSERT OR IGNORE INTO ADMMSG VALUES ('E', '200043', '作业 %s 的签核规则无法读取, 不可执行此操作!', '作業 %s 的簽核規則無法讀取, 不可執行此操作!', 'The sign-off rules of program %s cannot be read; this action is not allowed!');
