-- Columns whose NULL means nothing the programs can show (flags, codes, names, Deleted) hold a value in every row.
-- db/schema.sql declares them NOT NULL with the default the programs write; a database made before, or rows another
-- program wrote, may hold NULL there, which hid the row from the lists and the login. Each such row is named (table,
-- column, key) in a warning, given the default, and the column becomes NOT NULL. A NULL that means "not known" (a
-- score, a full mark, a date) is left alone: the programs show it as not known.
--
-- Applied to an existing database by the upgrade (scripts/pgcluster upgrade); running it again changes nothing.
SET client_min_messages TO warning;

DO $$
DECLARE
  c record;
  r record;
  keycols text;
  filled integer;
BEGIN
  FOR c IN SELECT * FROM (VALUES
      ('mst_user', 'familyname', $v$''$v$), ('mst_user', 'name', $v$''$v$),
      ('mst_user', 'institutionid', '0'), ('mst_user', 'sex', '0'), ('mst_user', 'schooleducation', '0'),
      ('mst_user', 'dominanthand', '0'), ('mst_user', 'prefecturecd', '0'), ('mst_user', 'adminflg', 'false'),
      ('mst_user', 'trainerflg', 'false'), ('mst_user', 'textfontsize', '2'), ('mst_user', 'deleted', 'false'),
      ('mst_institution', 'institutioncode', $v$''$v$), ('mst_institution', 'name', $v$''$v$),
      ('mst_institution', 'prefecturecd', '0'), ('mst_institution', 'deleted', 'false'),
      ('mst_cdname', 'name', $v$''$v$),
      ('mst_traininggroup', 'sortno', '0'), ('mst_traininggroup', 'name', $v$''$v$),
      ('mst_traininggroup', 'trainingattribute', '0'), ('mst_traininggroup', 'used', 'false'),
      ('mst_traininggroup', 'deleted', 'false'),
      ('mst_writetest', 'type', '0'), ('mst_writetest', 'writetestname', $v$''$v$)
    ) AS t(tab, col, def)
  LOOP
    CONTINUE WHEN NOT EXISTS (SELECT 1 FROM information_schema.columns WHERE table_schema = 'public'
                              AND table_name = c.tab AND column_name = c.col AND is_nullable = 'YES');
    SELECT string_agg(quote_ident(k.column_name), ', ' ORDER BY k.ordinal_position) INTO keycols
      FROM information_schema.table_constraints p
      JOIN information_schema.key_column_usage k
        ON k.constraint_name = p.constraint_name AND k.table_name = p.table_name
     WHERE p.table_schema = 'public' AND p.table_name = c.tab AND p.constraint_type = 'PRIMARY KEY';
    filled := 0;
    FOR r IN EXECUTE format('SELECT concat_ws(%L, %s) AS k FROM %I WHERE %I IS NULL ORDER BY 1', ', ',
                            keycols, c.tab, c.col)
    LOOP
      RAISE WARNING '%.%: キー (%) の値 NULL を % にしました。', c.tab, c.col, r.k, c.def;
      filled := filled + 1;
    END LOOP;
    EXECUTE format('UPDATE %I SET %I = %s WHERE %I IS NULL', c.tab, c.col, c.def, c.col);
    EXECUTE format('ALTER TABLE %I ALTER COLUMN %I SET DEFAULT %s, ALTER COLUMN %I SET NOT NULL', c.tab, c.col,
                   c.def, c.col);
    IF filled > 0 THEN
      RAISE WARNING '%.%: % 行を埋めました。', c.tab, c.col, filled;
    END IF;
  END LOOP;
END $$;
