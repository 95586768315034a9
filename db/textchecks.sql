-- Text checks of the shared database: no text column stores a character that Shift_JIS (CP932) cannot hold.
-- The clients read through an SJIS connection: a row holding a character SJIS cannot represent (emoji, CJK
-- extension characters) would fail every statement that reads it. The programs refuse such text where it enters;
-- these checks hold for every other path.
--
-- Loaded after schema.sql into a new database (scripts/pgcluster load), and into an existing one
-- (scripts/pgcluster upgrade); running it again changes nothing. An installation older than the checks may already
-- hold such rows: each is named (table, column and key) in a warning, and its column's check is added NOT VALID,
-- so it holds for every new or changed row while the old rows wait to be mended in ZENTManager. A later run
-- validates the check once no such row is left.
CREATE OR REPLACE FUNCTION public.sjis_ok(t text) RETURNS boolean LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
  IF t ~ '^[[:ascii:]]*$' THEN
    RETURN true;
  END IF;
  BEGIN
    PERFORM pg_catalog.convert_to(t, 'SJIS');
    RETURN true;
  EXCEPTION WHEN untranslatable_character OR character_not_in_repertoire THEN
    RETURN false;
  END;
END $$;

DO $$
DECLARE
  c record;
  cname text;
  validated boolean;
  keyexpr text;
  keys text;
  bad bigint;
  shown constant integer := 20;
BEGIN
  FOR c IN SELECT table_name, column_name FROM information_schema.columns
           WHERE table_schema = 'public' AND data_type = 'text' ORDER BY table_name, column_name LOOP
    cname := 'sjis_' || c.table_name || '_' || c.column_name;
    SELECT convalidated INTO validated FROM pg_constraint
     WHERE conrelid = format('public.%I', c.table_name)::regclass AND conname = cname;
    CONTINUE WHEN validated;

    -- The row's key as "column=value, ...", from the primary key (the row's position when it has none).
    SELECT string_agg(format('%L || ''='' || coalesce(%I::text, '''')', a.attname, a.attname),
                      ' || '', '' || ' ORDER BY k.n)
      INTO keyexpr
      FROM pg_index i
      CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, n)
      JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum
     WHERE i.indrelid = format('public.%I', c.table_name)::regclass AND i.indisprimary;
    keyexpr := coalesce(keyexpr, '''ctid='' || ctid::text');

    EXECUTE format('SELECT count(*), string_agg(k, ''; '') FILTER (WHERE n <= %s) FROM ('
                   '  SELECT %s AS k, row_number() OVER () AS n FROM public.%I WHERE NOT public.sjis_ok(%I)) AS b',
                   shown, keyexpr, c.table_name, c.column_name)
      INTO bad, keys;

    IF bad > 0 THEN
      RAISE WARNING '%.%: % row(s) hold text Shift_JIS cannot hold: %', c.table_name, c.column_name, bad,
        keys || CASE WHEN bad > shown THEN ' (and more)' ELSE '' END
        USING HINT = 'Mend these rows in ZENTManager; until then the check holds for new and changed rows only.';
      IF validated IS NULL THEN
        EXECUTE format('ALTER TABLE public.%I ADD CONSTRAINT %I CHECK (public.sjis_ok(%I)) NOT VALID',
                       c.table_name, cname, c.column_name);
      END IF;
    ELSIF validated IS NULL THEN
      EXECUTE format('ALTER TABLE public.%I ADD CONSTRAINT %I CHECK (public.sjis_ok(%I))',
                     c.table_name, cname, c.column_name);
    ELSE
      EXECUTE format('ALTER TABLE public.%I VALIDATE CONSTRAINT %I', c.table_name, cname);
    END IF;
  END LOOP;
END $$;
